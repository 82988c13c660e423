// The game loop: every frame's steps, in one place and in one order.
//  1. clocks advance; platform events -> input state and lifecycle (pause, resume, quit); the
//     screen's size (a change re-lays out everything, as a start at that size would);
//  2. interface pointer dispatch (buttons), then every component's Update in execution order
//     (the board's input handling runs first, then the window manager's back-key offer);
//  3. the scheduler (tasks and timers on game and real time), then tweens on game time,
//     then every component's LateUpdate;
//  4. the sound manager's end of frame;
//  5. the main-thread dispatcher's drain;
//  6. rendering (a no-op headless), then nodes destroyed during the frame are removed.
// While the app is paused (in the background; on the desktop, a window without the focus) only
// the events are read and the picture kept: no clock, update, task, tween or sound goes on.
//
// The window's size and full-screen state are kept under the key "Window" of the preferences:
// taken when the loop is made, written at the quit.
#pragma once

#include <cstdint>
#include <optional>

#include "context/context.h"
#include "context/execution_order.h"
#include "engine/platform.h"

namespace qd {

class GameStart;

class GameLoop {
public:
    GameLoop(GameContext& context, Platform& platform);

    void Frame();
    // Runs until a quit, or for `frames` frames when given (then quits as the app would). A
    // headless run without a frame count also ends when the start-up stops at a step.
    // Returns ExitStatus().
    int Run(std::optional<uint64_t> frames = std::nullopt);
    // The process exit status so far: 1 when the start-up stopped at a step or the latest save
    // of the player's progress (at a quit, the quit's own) failed; else 0.
    int ExitStatus();

    // The app's pause and quit paths, as the platform's events trigger them. Quit runs once.
    // A pause runs the pause handlers (which save) and holds the clock and the sound until the
    // resume.
    void Pause();
    void Resume();
    void Quit();
    bool quitRequested() const { return quit_; }
    bool paused() const { return paused_; }

    static constexpr const char* kWindowKey = "Window";

private:
    bool StartUpFailed();
    void RememberWindow();

    GameContext& context_;
    Platform& platform_;
    bool quit_ = false;
    bool quitHandled_ = false;
    bool paused_ = false;
    CompRef<GameStart> startUp_;  // found on first use
};

}  // namespace qd
