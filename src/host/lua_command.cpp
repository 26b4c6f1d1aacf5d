#include "host/lua_command.hpp"

#include <iostream>

namespace host {

// Placeholder until the Lua runtime lands: the command exists and says so.
void AddLuaCommand(CLI::App& root, int& exitCode) {
    auto* cmd = root.add_subcommand("lua", "Run a Lua file headless inside the host (not built yet)");
    cmd->allow_extras();
    cmd->callback([&exitCode] {
        std::cerr << "ferlow lua: not built yet\n";
        exitCode = 2;
    });
}

}  // namespace host
