#pragma once
// `ferlow run APP`: start the game in a package and drive frames.
#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "framework/log_factory.hpp"
#include "host/app_package.hpp"

namespace host {

struct RunCommandOptions {
    std::string app;
    long frames = -1;
    int fps = 0;  // 0: the application's target frame rate
    bool uncapped = false;
    std::string platform = "linux";
    std::string dataDir;
    bool window = false;
    std::string screenshot;
    bool failOnError = false;
    std::optional<framework::LogLevel> logLevel;  // the framework's, from the start-up on
    // Runs once the engine and Lua are ready, before the first scene is
    // built (`ferlow dev` attaches its watcher here). The console's show and
    // hide act when a window is open, else do nothing.
    struct Console {
        std::function<void()> show, hide;
    };
    std::function<void(engine::Engine&, const Console&)> attach;
    std::string consoleTitle;  // heads the log console; empty: the start-up failure's
    std::string who = "ferlow run";  // names the command in its messages
};

// Runs to the end and returns the process exit status: 0 after a clean quit,
// 2 when the package or its first scene cannot be loaded or the screenshot
// cannot be written where asked (checked before the run), 1 with
// --fail-on-error after an unhandled error.
int RunApp(const RunCommandOptions& options);

// The run options `ferlow run` and `ferlow dev` share (all but APP and
// --fail-on-error), stored into `o`.
void AddRunOptions(CLI::App* cmd, RunCommandOptions& o);

}  // namespace host
