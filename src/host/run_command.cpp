#include "host/run_command.hpp"

#include <csignal>
#include <iostream>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/window_backend.hpp"
#include "engine/scene.hpp"
#include "host/commands.hpp"
#include "startup/launcher.hpp"

namespace host {

namespace {

extern "C" void OnQuitSignal(int) { engine::Application::Quit(0); }

engine::RuntimePlatform ParsePlatform(const std::string& name) {
    if (name == "android") return engine::RuntimePlatform::Android;
    return engine::RuntimePlatform::LinuxPlayer;
}

}  // namespace

int RunApp(const RunCommandOptions& options) {
    AppPackage pkg;
    std::string scene_text, scene_file;
    try {
        pkg = LoadAppPackage(options.app);
        scene_file = pkg.Address("Scenes/" + pkg.firstScene + ".json");
        auto text = pkg.ReadFile("Scenes/" + pkg.firstScene + ".json");
        if (!text) throw engine::ObjectTreeError(scene_file, "(file)", "missing first scene");
        scene_text = std::move(*text);
    } catch (const std::exception& e) {
        std::cerr << "ferlow run: " << e.what() << "\n";
        return 2;
    }

    RunOptions run;
    run.platform = ParsePlatform(options.platform);
    run.dataDir = options.dataDir;
    ApplyAppPackage(pkg, run);
    Script::Launcher::SetCipherSettings(pkg.bundleKey, pkg.bundleIv);
    RegisterAllComponents();

    engine::Engine eng;
    // The first unhandled error ends the run when asked, so CI can rely on it.
    bool failed = false;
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
        std::string name;
        auto roots = engine::ObjectTree::ParseScene(scene_text, scene_file, &name);
        bool has_launcher = false;
        for (auto& r : roots) has_launcher = has_launcher || r->GetComponentInChildren<Script::Launcher>(true);
        auto scene = eng.CreateScene(name.empty() ? pkg.firstScene : name);
        scene->AddRoots(roots);
        if (!has_launcher)
            engine::Debug::LogError(scene_file + ": the first scene has no Script.Launcher, so nothing starts the game");
    } catch (const std::exception& e) {
        std::cerr << "ferlow run: " << e.what() << "\n";
        if (listener >= 0) engine::Debug::RemoveListener(listener);
        return 2;
    }
    if (options.fps > 0) engine::Application::SetTargetFrameRate(options.fps);

    // Frames are rendered only when something shows or keeps them.
    if (!options.screenshot.empty()) engine::FrameRenderer::RenderEveryFrame();
    if (options.window) {
        if (auto window = engine::OpenWindow(engine::Screen::width(), engine::Screen::height(), pkg.productName)) {
            engine::FrameRenderer::AttachWindow(std::move(window));
            engine::Application::SetBatchMode(false);
        }
    }

    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
    eng.Run(options.frames, options.uncapped);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (listener >= 0) engine::Debug::RemoveListener(listener);
    if (!options.screenshot.empty()) {
        try {
            engine::FrameRenderer::WriteScreenshot(options.screenshot);
        } catch (const std::exception& e) {
            std::cerr << "ferlow run: " << e.what() << "\n";
            return 1;
        }
    }
    if (failed) return 1;
    return engine::Application::ExitCode();
}

void AddRunCommand(CLI::App& root, int& exitCode) {
    auto opts = std::make_shared<RunCommandOptions>();
    auto* cmd = root.add_subcommand("run", "Start the game in APP (a package folder or zip) and drive frames");
    cmd->add_option("APP", opts->app, "Application package: a folder or a zip file")->required();
    cmd->add_option("--frames", opts->frames, "Stop after N frames");
    auto* fps = cmd->add_option("--fps", opts->fps, "Pace frames at N per second");
    cmd->add_flag("--uncapped", opts->uncapped, "Do not pace frames")->excludes(fps);
    cmd->add_option("--platform", opts->platform, "Platform to present to the game")
        ->check(CLI::IsMember({"linux", "android"}));
    cmd->add_option("--data-dir", opts->dataDir, "Writable data folder (default: the user's data folder)");
    cmd->add_flag("--window", opts->window, "Show frames in a window when a display exists");
    cmd->add_option("--screenshot", opts->screenshot, "Write the last frame to this PNG file");
    cmd->add_flag("--fail-on-error", opts->failOnError, "Exit non-zero at the first unhandled error");
    cmd->callback([opts, &exitCode] { exitCode = RunApp(*opts); });
}

}  // namespace host
