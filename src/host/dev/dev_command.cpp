// `ferlow dev CONTENT`: runs a game from its sources and reloads what changes
// while it runs (see docs/dev.md). With --test it runs the game's tests
// instead, again after every change.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

#include <iostream>
#include <memory>

#include "host/cli.hpp"
#include "host/commands.hpp"
#include "host/dev/dev_package.hpp"
#include "host/dev/file_watcher.hpp"
#include "host/dev/live_session.hpp"
#include "host/quit_signals.hpp"
#include "host/run_command.hpp"
#include "ui/ferlow_ui_view_locator.hpp"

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
    // From the first view the game makes, so that each can be remade.
    Script::FerlowUIViewLocator::RememberClones(true);
    const int status = RunApp(o.run);
    Script::FerlowUIViewLocator::RememberClones(false);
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
