#pragma once
// SIGINT and SIGTERM for `ferlow run`: installed before main (early_signals.cpp)
// and kept until the process ends, so a signal at any moment (while the
// package loads, in the first frame, during teardown) asks for the clean quit
// (quit moment, destroy, teardown) and exit status 0 instead of killing the
// process. Other commands keep the default actions.
namespace host {

void InstallQuitSignalHandlers();
// Whether a quit signal arrived since the handlers were installed.
bool QuitSignalReceived();

}  // namespace host
