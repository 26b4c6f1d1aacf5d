/*
 * Runs one package's game from the command line to an exit status. RunApp checks the screenshot
 * path, loads the package, configures the launcher, creates the engine, builds the first scene,
 * opens a window if asked and drives frames until the run ends. The start-up handler, the error
 * listener and the attach callbacks share RunApp's local flags by reference, so they must be
 * removed or unused before it returns. Launcher settings have to be in place before the first
 * scene is built.
 */
#include "host/run_command.hpp"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/window_backend.hpp"
#include "engine/scene.hpp"
#include "host/cli.hpp"
#include "host/commands.hpp"
#include "host/module_searchers.hpp"
#include "host/package_start.hpp"
#include "host/quit_signals.hpp"
#include "host/startup_console.hpp"
#include "lua/lua_env.hpp"
#include "startup/launcher.hpp"

namespace host {

namespace {

// Anything but "android" maps to the Linux player; the --platform option admits just those two
// names, so the fallback matters only to callers that fill the options themselves.
engine::RuntimePlatform ParsePlatform(const std::string& name) {
    if (name == "android") return engine::RuntimePlatform::Android;
    return engine::RuntimePlatform::LinuxPlayer;
}

// A screenshot that cannot be written is known before any frame runs.
std::string CheckScreenshotPath(const std::string& file) {
    namespace fs = std::filesystem;
    // The error_code overloads report through `ec` instead of throwing, so a bad path ends as a
    // message and not as an exception.
    std::error_code ec;
    // Made absolute so that a bare name has a parent: "shot.png" run from /work becomes
    // /work/shot.png, and /work is the folder checked below.
    const fs::path p = fs::absolute(file, ec);
    if (fs::is_directory(p, ec)) return file + " is a folder";
    const fs::path dir = p.parent_path();
    if (!fs::is_directory(dir, ec)) return "the folder " + dir.string() + " does not exist";
    if (access(dir.c_str(), W_OK) != 0) return "the folder " + dir.string() + " is not writable";
    // A new file needs just a writable folder, while an existing one must be writable itself
    // because it will be overwritten.
    if (fs::exists(p, ec) && access(p.c_str(), W_OK) != 0) return file + " is not writable";
    return {};
}

}  // namespace

// Failures before the frame loop return 2, with a message that starts with `who`. After the loop,
// a screenshot that fails to write gives 1 before the other results are looked at.
int RunApp(const RunCommandOptions& options) {
    if (!options.screenshot.empty()) {
        if (auto problem = CheckScreenshotPath(options.screenshot); !problem.empty()) {
            std::cerr << options.who << ": --screenshot " << options.screenshot << ": " << problem << "\n";
            return 2;
        }
    }
    AppPackage pkg;
    try {
        pkg = LoadAppPackage(options.app);
    } catch (const std::exception& e) {
        std::cerr << options.who << ": " << e.what() << "\n";
        return 2;
    }

    RunOptions run;
    run.platform = ParsePlatform(options.platform);
    run.dataDir = options.dataDir;
    ApplyAppPackage(pkg, run);
    // Must come before LoadFirstScene: the settings go to the next Launcher made, and that one is
    // made while the scene is built.
    ConfigureLauncher(pkg, options.logLevel);
    RegisterAllComponents();

    engine::Engine eng;
    // The engine starts with no quit asked: a signal that came while the
    // package loaded asks again.
    if (QuitSignalReceived()) engine::Application::Quit(0);
    RestrictModuleSearchers(lua::LuaEnv::Shared().State(), ModuleSources::Bundles);

    // A failed start-up leaves nothing running: a headless run ends with 1
    // after the error line; a window stays up and shows the error in a log
    // console. The window opens after the scene is built, so a failure
    // before then is shown once it is open.
    bool startupFailed = false, windowOpen = false;
    // Created before the scene is built, because it records from its construction on and the lines
    // that led to a failure are logged before the window opens.
    std::optional<StartUpConsole> console;
    if (options.window) {
        if (options.consoleTitle.empty()) console.emplace();
        else console.emplace(options.consoleTitle);
    }
    // With a window asked for but not yet open, the handler just sets the flag; the check after
    // the window is opened then shows the console or quits.
    Script::Launcher::SetStartUpFailedHandler([&](const std::string&) {
        startupFailed = true;
        if (windowOpen) console->Show(eng);
        else if (!options.window) engine::Application::Quit(1);
    });
    // Locals are destroyed in reverse order, so on each return below the handler is cleared before
    // the console and flags it refers to are gone.
    struct ClearHandler {
        ~ClearHandler() { Script::Launcher::SetStartUpFailedHandler(nullptr); }
    } clearHandler;
    // Called while `windowOpen` is still false, so both callbacks do nothing until the window
    // exists. They refer to locals of this function and must not be called after it returns.
    if (options.attach)
        options.attach(eng, {[&] {
                                 if (windowOpen) console->Show(eng);
                             },
                             [&] {
                                 // After a failed start-up there is no game under it.
                                 if (windowOpen && !startupFailed) console->Hide();
                             }});

    // The first unhandled error ends the run when asked, so CI can rely on it.
    bool failed = false;
    // -1 means no listener was added, which is why removal is guarded by `listener >= 0`.
    int listener = -1;
    if (options.failOnError) {
        listener = engine::Debug::AddListener([&failed](const std::string&, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Error || t == engine::LogType::Exception) {
                failed = true;
                engine::Application::Quit(1);
            }
        });
    }
    try {
        LoadFirstScene(eng, pkg);
    } catch (const std::exception& e) {
        std::cerr << options.who << ": " << e.what() << "\n";
        // The listener writes to the local `failed`, so it has to go on this early return as well.
        if (listener >= 0) engine::Debug::RemoveListener(listener);
        return 2;
    }
    if (options.fps > 0) engine::Application::SetTargetFrameRate(options.fps);

    // Frames are rendered only when something shows or keeps them.
    if (!options.screenshot.empty()) engine::FrameRenderer::RenderEveryFrame();
    if (options.window) {
        // A null window means none could be opened. The run then goes on as headless, with batch
        // mode left as it was.
        if (auto window = engine::OpenWindow(engine::Screen::width(), engine::Screen::height(), pkg.productName)) {
            engine::FrameRenderer::AttachWindow(std::move(window));
            engine::Application::SetBatchMode(false);
            windowOpen = true;
        }
    }
    // Handles a failure that happened while the scene was being built, when the handler could not
    // yet tell whether a window would open.
    if (startupFailed) {
        if (windowOpen) console->Show(eng);
        else engine::Application::Quit(1);  // no display: as headless
    }

    eng.Run(options.frames, options.uncapped);
    if (listener >= 0) engine::Debug::RemoveListener(listener);
    if (!options.screenshot.empty()) {
        try {
            engine::FrameRenderer::WriteScreenshot(options.screenshot);
        } catch (const std::exception& e) {
            std::cerr << options.who << ": " << e.what() << "\n";
            return 1;
        }
    }
    // Errors win over the quit code: a run that failed and was then ended by SIGINT, which asks
    // for 0, still returns 1.
    if (failed || startupFailed) return 1;
    return engine::Application::ExitCode();
}

// CLI11 keeps references to the fields of `o` and fills them while parsing, so `o` must outlive
// the parse.
void AddRunOptions(CLI::App* cmd, RunCommandOptions& o) {
    cmd->add_option("--frames", o.frames, "Stop after N frames");
    auto* fps = cmd->add_option("--fps", o.fps, "Pace frames at N per second");
    cmd->add_flag("--uncapped", o.uncapped, "Do not pace frames")->excludes(fps);
    cmd->add_option("--platform", o.platform, "Platform to present to the game")
        ->check(CLI::IsMember({"linux", "android"}));
    cmd->add_option("--data-dir", o.dataDir, "Writable data folder (default: the user's data folder)");
    cmd->add_flag("--window", o.window, "Show frames in a window when a display exists");
    cmd->add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
    AddLogLevelOption(cmd, o.logLevel);
}

// The callback's copy of the shared pointer keeps the options alive after this function returns,
// until parsing fills them and runs the command. `exitCode` is held by reference and must live as
// long.
void AddRunCommand(CLI::App& root, int& exitCode) {
    auto opts = std::make_shared<RunCommandOptions>();
    auto* cmd = root.add_subcommand("run", "Start the game in APP (a package folder or zip) and drive frames");
    cmd->add_option("APP", opts->app, "Application package: a folder or a zip file")->required();
    AddRunOptions(cmd, *opts);
    cmd->add_flag("--fail-on-error", opts->failOnError, "Exit non-zero at the first unhandled error");
    cmd->callback([opts, &exitCode] { exitCode = RunApp(*opts); });
}

}  // namespace host
