#pragma once
// `ferlow run APP`: start the game in a package and drive frames.
#include <optional>
#include <string>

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
};

// Runs to the end and returns the process exit status: 0 after a clean quit,
// 2 when the package or its first scene cannot be loaded or the screenshot
// cannot be written where asked (checked before the run), 1 with
// --fail-on-error after an unhandled error.
int RunApp(const RunCommandOptions& options);

}  // namespace host
