#pragma once
// `ferlow lua FILE [ARGS]`: runs FILE on the main thread of the host's Lua
// environment, as plain `lua` would (ARGS in `...` and in `arg`, FILE at
// arg[0]), every class bound. The global table `host` offers waits that step
// the engine's frames headless from inside the call:
//   host.frames(n)      runs n frames (default 1)
//   host.await(result)  runs frames until an asynchronous result is done;
//                       returns its value or raises its error
//   host.wait(s)        runs frames for s seconds of the engine's clock
//   host.waitUntil(f, s [, what])  runs frames until f() is true (returns its
//                       results); after s seconds raises "timed out ... waiting for <what>"
//   host.logs()         the messages logged so far, each {type = 0..4, message = text}
//   host.quit(code)     ends the run with that exit status
// `arg` holds FILE at 0 and ARGS from 1 (then what follows a `--`). With
// --app the package's folders and resources load first; with --start also its
// first scene and the Launcher's start-up, which must end before the file
// runs. A wait called from inside a frame (a callback or routine) raises. Exit status 0 when the file ends, 1 (and the Lua traceback on stderr)
// when it raises or the start-up fails, 2 for a package that cannot be loaded.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "framework/log_factory.hpp"

namespace host {

struct LuaCommandOptions {
    std::string file;
    std::vector<std::string> args;
    std::string app;  // a package whose settings and folders load first
    bool start = false;  // run the package's first scene and start-up before the file
    std::string dataDir;  // the writable data folder (default: the user's)
    std::optional<framework::LogLevel> logLevel;
};

int RunLuaFile(const LuaCommandOptions& options);
void AddLuaCommand(CLI::App& root, int& exitCode);

}  // namespace host
