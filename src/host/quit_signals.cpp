#include "host/quit_signals.hpp"

#include <csignal>

#include "engine/application.hpp"

namespace host {

namespace {

volatile std::sig_atomic_t g_signal = 0;

// Only lock-free atomics are touched here, which is safe in a handler.
extern "C" void OnQuitSignal(int signal) {
    g_signal = signal;
    engine::Application::Quit(0);
}

void SetAction(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallQuitSignalHandlers() {
    SetAction(SIGINT, &OnQuitSignal);
    SetAction(SIGTERM, &OnQuitSignal);
}

bool QuitSignalReceived() { return g_signal != 0; }

}  // namespace host
