/*
 * Run repeats Frame until quit_ is set, and Frame drives the engine's clock, input, scene,
 * scheduler and tweens in a fixed order. Pause, Resume and Quit come from a frame's events or from
 * direct calls, and flags keep a repeated call from running the handlers again. The exit status
 * joins the start-up's outcome with the latest save, which the quit handlers may have just made.
 */
#include "game/game_loop.h"

#include "engine/quit_signal.h"
#include "game/game_manager.h"
#include "game/game_start.h"

namespace qd {

GameLoop::GameLoop(GameContext& context, Platform& platform) : context_(context), platform_(platform) {
    Engine& e = context_.engine();
    e.platform = &platform_;
    e.scene.screen = platform_.ScreenSize();
}

void GameLoop::Pause() {
    if (paused_) return;
    paused_ = true;
    // A copy is walked, so a handler that adds to or removes from the engine's list cannot
    // invalidate this loop.
    auto handlers = context_.engine().onApplicationPause;
    for (auto& fn : handlers) fn(true);
}

void GameLoop::Resume() {
    if (!paused_) return;
    paused_ = false;
    auto handlers = context_.engine().onApplicationPause;
    for (auto& fn : handlers) fn(false);
}

void GameLoop::Quit() {
    quit_ = true;
    if (quitHandled_) return;
    quitHandled_ = true;
    auto handlers = context_.engine().onApplicationQuit;
    for (auto& fn : handlers) fn();
}

void GameLoop::Frame() {
    Engine& e = context_.engine();
    // 1. time, device events, lifecycle
    e.clock.Advance(platform_.FrameDelta());
    AppEvents app;
    platform_.PumpEvents(e.input, app);
    e.scene.screen = platform_.ScreenSize();
    e.input.BeginFrame();
    if (app.pause) Pause();
    if (app.resume) Resume();
    if (app.quit || QuitSignalReceived()) {
        Quit();
        // The quitting frame ends here: no update, rendering or deferred destruction follows the
        // quit handlers.
        return;
    }
    // 2. interface pointer dispatch, then updates
    e.scene.DispatchPointer(e.input);
    e.scene.RunUpdate();
    // 3. scheduler, tweens, late updates
    e.scheduler.Update();
    e.tweens.Update(e.clock.deltaTime());
    e.scene.RunLateUpdate();
    // 4. sound, 5. work queued by other threads
    if (e.soundEndOfFrame) e.soundEndOfFrame();
    if (e.drainMainThread) e.drainMainThread();
    // 6. picture, then deferred destruction
    platform_.Render(e.scene);
    e.scene.FlushDestroyed();
}

int GameLoop::Run(std::optional<uint64_t> frames) {
    uint64_t n = 0;
    while (!quit_) {
        // Tested before the frame, so a count of 0 quits without running one.
        if (frames && n >= *frames) {
            Quit();
            break;
        }
        Frame();
        ++n;
        // Nobody sees a headless run's start-up message, and nothing else will happen in it.
        if (!frames && platform_.headless() && StartUpFailed()) Quit();
    }
    return ExitStatus();
}

bool GameLoop::StartUpFailed() {
    // While no GameStart is found the reference stays empty, so the next call searches the scene
    // again.
    if (!startUp_) {
        GameStart* found = nullptr;
        context_.engine().scene.root().Visit([&](Node& n) {
            if (!found) found = n.GetComponent<GameStart>();
        });
        startUp_ = CompRef<GameStart>(found);
    }
    return startUp_ && startUp_->Failed();
}

int GameLoop::ExitStatus() {
    if (StartUpFailed()) return 1;
    const GameManager* game = GameManager::InstanceNotAutoCreate();
    return game && game->LastSaveFailed() ? 1 : 0;
}

}  // namespace qd
