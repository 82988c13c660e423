// The process's quit signals (SIGTERM, SIGINT) as the app's quit. The handler only records that
// one arrived; the game loop reads the record at the start of each frame and takes the normal
// quit path, so a game ended by a signal saves like one whose window was closed. The same signal
// again ends the process at once, for a game that no longer reaches its next frame.
#pragma once

namespace qd {

// Installs the handlers. The program calls it once, before any backend starts (SDL then leaves
// the signals to us); tests never do, so a test process keeps the default actions.
void InstallQuitSignalHandlers();
// True once a quit signal has arrived; it stays true.
bool QuitSignalReceived();

}  // namespace qd
