#include "engine/quit_signal.h"

#include <csignal>

namespace qd {

namespace {
volatile std::sig_atomic_t g_quitSignal = 0;

// Async-signal-safe: one store and nothing else.
extern "C" void OnQuitSignal(int) { g_quitSignal = 1; }
}  // namespace

void InstallQuitSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the same signal again finds the default action and ends the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool QuitSignalReceived() { return g_quitSignal != 0; }

}  // namespace qd
