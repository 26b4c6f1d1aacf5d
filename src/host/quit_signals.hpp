#pragma once
// SIGINT and SIGTERM for `ferlow run`: installed before main (early_signals.cpp) and
// kept until the process ends, so a signal at any moment (while the package
// loads, in the first frame, during teardown) asks for the clean quit
// (quit moment, destroy, teardown) and exit status 0 instead of killing the
// process. Commands without a quit path give the signals back.
namespace host {

void InstallQuitSignalHandlers();
// Whether a quit signal arrived since the handlers were installed.
bool QuitSignalReceived();
// Restores the default actions; a signal that already arrived is raised
// again now, so it ends the process as it would have.
void ReleaseQuitSignals();

}  // namespace host
