#include <iostream>

#include "host/commands.hpp"

namespace host {

// Placeholder until the content build lands: the command exists and says so.
void AddPackCommand(CLI::App& root, int& exitCode) {
    auto* cmd = root.add_subcommand("pack", "Pack content folders into bundles and a manifest (not built yet)");
    cmd->allow_extras();
    cmd->callback([&exitCode] {
        std::cerr << "ferlow pack: not built yet\n";
        exitCode = 2;
    });
}

}  // namespace host
