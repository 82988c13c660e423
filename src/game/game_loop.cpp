#include "game/game_loop.h"

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/quit_signal.h"
#include "game/game_manager.h"
#include "game/game_start.h"

namespace qd {

namespace {

std::optional<WindowState> ReadWindowState(const std::string& text) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    WindowState s;
    const auto width = j.find("width"), height = j.find("height"), full = j.find("fullscreen");
    if (width == j.end() || !width->is_number_integer() || height == j.end() || !height->is_number_integer())
        return std::nullopt;
    s.width = width->get<int>();
    s.height = height->get<int>();
    s.fullscreen = full != j.end() && full->is_boolean() && full->get<bool>();
    return s;
}

std::string WindowStateText(const WindowState& s) {
    return nlohmann::ordered_json{{"width", s.width}, {"height", s.height}, {"fullscreen", s.fullscreen}}
        .dump();
}

}  // namespace

GameLoop::GameLoop(GameContext& context, Platform& platform) : context_(context), platform_(platform) {
    Engine& e = context_.engine();
    e.platform = &platform_;
    if (WindowControl* window = platform_.window(); window && e.prefs.HasKey(kWindowKey)) {
        if (const auto kept = ReadWindowState(e.prefs.GetString(kWindowKey)))
            window->Restore(*kept);
        else
            log::Warn("the kept window state \"{}\" is unreadable; the window opens at its usual size",
                      e.prefs.GetString(kWindowKey));
    }
    e.scene.SetScreen(platform_.ScreenSize());
}

void GameLoop::Pause() {
    if (paused_) return;
    paused_ = true;
    auto handlers = context_.engine().onApplicationPause;
    for (auto& fn : handlers) fn(true);
    if (AudioOut* sound = platform_.audio()) sound->PauseAll(true);
}

void GameLoop::Resume() {
    if (!paused_) return;
    paused_ = false;
    if (AudioOut* sound = platform_.audio()) sound->PauseAll(false);
    auto handlers = context_.engine().onApplicationPause;
    for (auto& fn : handlers) fn(false);
}

void GameLoop::Quit() {
    quit_ = true;
    if (quitHandled_) return;
    quitHandled_ = true;
    auto handlers = context_.engine().onApplicationQuit;
    for (auto& fn : handlers) fn();
    RememberWindow();
}

void GameLoop::RememberWindow() {
    WindowControl* window = platform_.window();
    const std::optional<WindowState> state = window ? window->State() : std::nullopt;
    if (!state) return;
    KeyValueStore& prefs = context_.engine().prefs;
    const std::string text = WindowStateText(*state);
    if (prefs.GetString(kWindowKey) == text) return;
    prefs.SetString(kWindowKey, text);
    prefs.Save();
}

void GameLoop::Frame() {
    Engine& e = context_.engine();
    // 1. time, device events, lifecycle
    const double delta = platform_.FrameDelta();
    const bool wasPaused = paused_;
    if (!wasPaused) e.clock.Advance(delta);
    AppEvents app;
    platform_.PumpEvents(e.input, app);
    e.scene.SetScreen(platform_.ScreenSize());
    e.input.BeginFrame();
    if (app.pause) Pause();
    if (app.resume) Resume();
    if (app.quit || QuitSignalReceived()) {
        Quit();
        return;
    }
    if (paused_) {
        // In the background: the picture stays as it was (redrawn when the system asks).
        platform_.Render(e.scene);
        return;
    }
    if (wasPaused) e.clock.Advance(delta);  // back: this frame runs on time again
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
