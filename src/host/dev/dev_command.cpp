// `ferlow dev CONTENT`: runs a game from its sources and reloads what changes
// while it runs (see docs/dev.md). With --test it runs the game's tests
// instead, again after every change.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <set>

#include "engine/assets/asset.hpp"
#include "engine/debug.hpp"
#include "framework/context.hpp"
#include "framework/localization/localization.hpp"
#include "framework/resources/resource_service.hpp"
#include "host/cli.hpp"
#include "host/commands.hpp"
#include "host/dev/dev_package.hpp"
#include "host/dev/file_watcher.hpp"
#include "host/dev/module_reloader.hpp"
#include "host/quit_signals.hpp"
#include "host/run_command.hpp"
#include "lua/lua_env.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "ui/view_rebuild.hpp"

extern char** environ;

namespace host::dev {

namespace fs = std::filesystem;

namespace {

struct DevOptions {
    std::string content;
    std::string app;
    bool test = false;
    RunCommandOptions run;
};

std::string ErrorText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "an unknown error";
    }
}

bool IsUnder(const fs::path& file, const fs::path& folder) {
    const auto rel = file.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Files editors write beside the one being saved (backups, swap files,
// the new text before it is renamed into place): none of them is an asset.
bool IsEditorScratch(const fs::path& file) {
    const std::string name = file.filename().string();
    auto ends = [&](const char* s) { return name.size() >= std::strlen(s) && name.ends_with(s); };
    return name.empty() || name[0] == '.' || name[0] == '#' || ends("~") || ends(".tmp") || ends(".swp") ||
           ends(".swx");
}

// What a running game does with the files that changed in one frame.
class LiveSession {
public:
    LiveSession(DevPackage& package, RunCommandOptions::Console console)
        : package_(package), console_(std::move(console)) {
        watcher_.AddTree(package_.ContentRoot());
        watcher_.AddTree(Localisations());
        reloader_ = std::make_unique<ModuleReloader>(
            lua::LuaEnv::Shared().State(), [this](const std::string& m) { return package_.ModuleSource(m); },
            [this](const std::string& message) {
                engine::Debug::LogError("ferlow dev: " + message);
                failed_ = true;
                console_.show();
            });
    }

    void Poll() {
        const auto changed = watcher_.Poll();
        bool rebuild = false, culture = false;
        std::vector<std::string> assets;
        for (const auto& file : changed) {
            if (auto module = package_.ModuleOf(file)) {
                // A module not required yet is read from its file when it is;
                // the bundles stay as they were built.
                if (package_.ModuleSource(*module) && reloader_->Reload(*module))
                    engine::Debug::Log("ferlow dev: reloaded " + *module);
            } else if (IsUnder(file, Localisations())) {
                culture = culture || !IsEditorScratch(file);  // once for all documents saved
            } else if (IsUnder(file, package_.ContentRoot()) && !IsEditorScratch(file)) {
                rebuild = true;
                assets.push_back(file.lexically_relative(package_.ContentRoot()).generic_string());
            }
        }
        if (culture) ReloadCulture();
        if (rebuild && Rebuild()) ReloadAssets(assets);
        // Once a change went through without an error, the game shows again.
        if (!changed.empty() && !failed_) console_.hide();
        failed_ = false;
    }

private:
    fs::path Localisations() const { return package_.AppFolder() / "Resources" / "LuaLocalizations"; }

    void ReloadCulture() {
        auto localization = framework::Localization::Current();
        const std::string culture = localization->Culture().Name();
        localization->ReloadCulture()->OnCallback([culture](framework::AsyncResult<void>& r) {
            if (r.Exception())
                engine::Debug::LogError("ferlow dev: the culture " + culture + " did not reload (" +
                                        ErrorText(r.Exception()) + "); the strings before stay");
            else
                engine::Debug::Log("ferlow dev: reloaded the culture " + culture);
        });
    }

    bool Rebuild() {
        try {
            package_.Build();
            return true;
        } catch (const std::exception& e) {
            engine::Debug::LogError(std::string("ferlow dev: ") + e.what());
            failed_ = true;
            console_.show();
            return false;
        }
    }

    // The bundles of changed assets are given back, with the bundles that
    // depend on them (they hold them loaded), so the next load opens the
    // files just built. Then the views are remade: those of a changed
    // template, and for a changed image or font those of every template in
    // the bundles given back (a template's sprites come from them). Last,
    // the modules hear of each asset (__assetChanged).
    void ReloadAssets(const std::vector<std::string>& assets) {
        auto& services = framework::Context::GetApplicationContext().GetContainer();
        auto resources = services.Resolve<framework::ResourceService>();
        if (!resources) return;  // the start-up has not got there yet: it loads the new files
        const auto& manifest = resources->GetBundleManager().Manifest();
        std::vector<std::string> known, templates;
        std::set<std::string> bundles;
        bool media = false;
        for (const auto& asset : assets) {
            auto where = resources->GetPathParser().Parse(asset);
            if (!where) {
                // A file that came and went within the frame (a tool's
                // temporary copy) is no asset at all.
                std::error_code ec;
                if (fs::exists(package_.ContentRoot() / asset, ec))
                    engine::Debug::Log("ferlow dev: " + asset + " is in no bundle the game started with; a restart sees it");
                continue;
            }
            engine::Debug::Log("ferlow dev: reloaded " + asset + " (bundle " + where->BundleName + ")");
            known.push_back(asset);
            for (const auto& name : WithDependants(manifest, where->BundleName)) bundles.insert(name);
            const std::string ext = engine::AssetExtension(asset);
            if (ext == ".prefab") templates.push_back(asset);
            else media = media || ext == ".png" || ext == ".spriteatlas" || ext == ".ttf" || ext == ".otf";
        }
        for (const auto& name : bundles) resources->UnloadBundle(name);
        auto locator = std::dynamic_pointer_cast<Script::FerlowUIViewLocator>(services.Resolve<framework::IUIViewLocator>());
        if (locator) {
            std::set<std::string> remake(templates.begin(), templates.end());
            if (media)
                for (const auto& name : locator->NamesWithLiveClones())
                    if (auto where = resources->GetPathParser().Parse(name); where && bundles.count(where->BundleName))
                        remake.insert(name);
            for (const auto& name : remake) RemakeViews(*locator, name);
        }
        for (const auto& asset : known) reloader_->NotifyAssetChanged(asset);
    }

    // The bundle and every bundle whose dependencies lead to it.
    static std::set<std::string> WithDependants(const framework::BundleManifest& manifest, const std::string& bundle) {
        std::set<std::string> found{bundle};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& info : manifest.GetActivated())
                if (!found.count(info->Name))
                    for (const auto& dep : info->Dependencies)
                        if (found.count(dep)) {
                            grew = found.insert(info->Name).second || grew;
                            break;
                        }
        }
        return found;
    }

    void RemakeViews(Script::FerlowUIViewLocator& locator, const std::string& name) {
        const auto result = Script::RebuildViews(locator, name);
        if (result.rebuilt > 0)
            engine::Debug::Log("ferlow dev: remade " + std::to_string(result.rebuilt) + " view(s) of " + name);
        for (const auto& error : result.errors) {
            engine::Debug::LogError("ferlow dev: " + error);
            failed_ = true;
            console_.show();
        }
    }

    DevPackage& package_;
    RunCommandOptions::Console console_;
    bool failed_ = false;  // a step of this frame's changes failed
    FileWatcher watcher_;
    std::unique_ptr<ModuleReloader> reloader_;
};

int RunGame(DevPackage& package, DevOptions& o) {
    std::unique_ptr<LiveSession> session;
    int hook = -1;
    o.run.app = package.Root().string();
    o.run.who = "ferlow dev";
    o.run.consoleTitle = "ferlow dev: a change did not go through (save a fixed file to go on). The log:";
    o.run.attach = [&](engine::Engine& eng, const RunCommandOptions::Console& console) {
        session = std::make_unique<LiveSession>(package, console);
        hook = eng.AddFrameHook(engine::FramePhase::MainThreadActions, [&] { session->Poll(); });
    };
    const int status = RunApp(o.run);
    session.reset();  // before the package's folder goes
    (void)hook;       // the engine took its hooks with it
    return status;
}

// `ferlow test` of the game's tests against the package, in a child
// process: its status.
int RunTestsOnce(const DevPackage& package) {
    std::error_code ec;
    const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
    fs::path tests = package.AppFolder() / "tests";
    if (!fs::is_directory(tests, ec)) tests = package.AppFolder();
    std::vector<std::string> args = {self, "test", tests.string(), "--app", package.Root().string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::cerr << "ferlow dev: cannot start ferlow test\n";
        return 1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::cout.flush();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Tests now and after every change, until SIGINT or SIGTERM.
int RunTestLoop(DevPackage& package) {
    FileWatcher watcher;
    watcher.AddTree(package.ContentRoot());
    watcher.AddTree(package.AppFolder() / "Resources");
    watcher.AddTree(package.AppFolder() / "Scenes");
    watcher.AddTree(package.AppFolder() / "tests");
    int status = 0;
    for (bool run = true; !QuitSignalReceived();) {
        if (run) {
            try {
                package.Build();
                status = RunTestsOnce(package);
            } catch (const std::exception& e) {
                std::cerr << "ferlow dev: " << e.what() << "\n";
                status = 1;
            }
            std::cout << "ferlow dev: waiting for changes (Ctrl-C ends)" << std::endl;
        }
        pollfd p{watcher.Fd(), POLLIN, 0};
        poll(&p, 1, 200);  // short, so a quit signal is seen soon
        run = !watcher.Poll().empty();
        // One save can be several events (a scratch file, then the rename):
        // the tests run once the files are quiet for 50 ms.
        while (run && poll(&p, 1, 50) > 0) watcher.Poll();
    }
    return status;
}

int RunDev(DevOptions& o) {
    std::unique_ptr<DevPackage> package;
    try {
        package = std::make_unique<DevPackage>(o.content, o.app);
        if (!o.test) package->Build();
    } catch (const std::exception& e) {
        std::cerr << "ferlow dev: " << e.what() << "\n";
        return 2;
    }
    if (o.test) return RunTestLoop(*package);
    return RunGame(*package, o);
}

}  // namespace

}  // namespace host::dev

namespace host {

void AddDevCommand(CLI::App& root, int& exitCode) {
    auto o = std::make_shared<dev::DevOptions>();
    auto* cmd = root.add_subcommand("dev", "Run a game from its sources and reload what changes");
    cmd->add_option("CONTENT", o->content, "The content description (GAME/content/content.json)")->required();
    cmd->add_option("--app", o->app, "The package folder (default: the folder above the content description's)");
    cmd->add_flag("--test", o->test, "Run the game's tests (ferlow test) now and after every change instead");
    AddRunOptions(cmd, o->run);
    cmd->callback([o, &exitCode] { exitCode = dev::RunDev(*o); });
}

}  // namespace host
