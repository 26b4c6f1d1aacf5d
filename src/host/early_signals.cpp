// Part of the ferlow executable only (not of the host library the tests
// link): for `ferlow run` and `ferlow dev`, the quit signals' handlers go in before the
// program's own static initialisers run, which take a few milliseconds
// (every class registration of the bindings), so a signal that comes while
// they run already asks for the clean quit. Only the dynamic loader's work
// comes before this. The other commands keep the default actions.
#include <cstring>

#include "host/quit_signals.hpp"

namespace {

// glibc hands initialisers the program's arguments. The command is the
// first argument that is not an option.
__attribute__((constructor(101))) void InstallQuitSignalsFirst(int argc, char** argv, char**) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (argv[i][0] == '-') continue;
        // `dev` also removes its temporary package folder on the way out.
        if (std::strcmp(argv[i], "run") == 0 || std::strcmp(argv[i], "dev") == 0) host::InstallQuitSignalHandlers();
        return;
    }
}

}  // namespace
