// Part of the ferlow executable only (not of the host library the tests
// link): the quit signals' handlers go in before the program's own static
// initialisers run, which take a few milliseconds (every class registration
// of the bindings), so a signal that comes while they run already asks for
// the clean quit. Only the dynamic loader's work comes before this.
#include "host/quit_signals.hpp"

namespace {

__attribute__((constructor(101))) void InstallQuitSignalsFirst() { host::InstallQuitSignalHandlers(); }

}  // namespace
