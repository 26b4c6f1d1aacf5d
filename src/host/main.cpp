/*
 * Registers the subcommands and parses the arguments; the callbacks run inside app.parse and
 * report through the one exitCode that main returns.
 */
#include <CLI/CLI.hpp>

#include "host/commands.hpp"

int main(int argc, char** argv) {
    CLI::App app{"ferlow: runs, packs and tests games written in Lua", "ferlow"};
    app.require_subcommand(1);
    int exitCode = 0;
    host::AddRunCommand(app, exitCode);
    host::AddPackCommand(app, exitCode);
    host::AddLuaCommand(app, exitCode);
    host::AddKeygenCommand(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help; exit prints the help or the error and gives the matching
        // status.
        return app.exit(e);
    }
    return exitCode;
}
