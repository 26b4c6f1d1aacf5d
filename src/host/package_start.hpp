#pragma once
// Starting a package's game inside an engine the host drives: its first scene
// and the Launcher's start-up, for `ferlow lua --start` (and so `ferlow test`).
#include <optional>
#include <string>

#include "engine/engine.hpp"
#include "framework/log_factory.hpp"
#include "host/app_package.hpp"

namespace host {

// Hands the package's start-up settings (bundle cipher, module bundles) and
// the framework log level to the next Launcher made.
void ConfigureLauncher(const AppPackage& pkg, std::optional<framework::LogLevel> logLevel);

// Builds the package's first scene into `eng` (the scene file's name, or the
// package's first scene name). Throws engine::ObjectTreeError (file, place,
// problem) for a missing or malformed scene; logs an error when it has no
// Script.Launcher.
void LoadFirstScene(engine::Engine& eng, const AppPackage& pkg);

// Steps frames until every Launcher of the loaded scenes has ended its
// start-up, at most `maxFrames`. Returns an empty string when all succeeded,
// else what went wrong.
std::string WaitForStartUp(engine::Engine& eng, int maxFrames);

}  // namespace host
