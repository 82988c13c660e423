// The whole game, headless, on the shipped assets (or a copy): the real start-up and the real
// frame loop, with helpers to drive levels and drag pieces as a finger would.
#pragma once

#include <optional>
#include <string>

#include "game/game_start.h"
#include "support/harness.h"

namespace qd {
class Board;
class Shape;
}  // namespace qd

namespace qd::test {

class GameHarness {
public:
    // Starts the game with a fresh data folder (or the given one) on a screen of the given size
    // and runs frames until the start-up has finished (at most 10 s of game time).
    explicit GameHarness(ContextOptions options = {}, ScreenInfo screen = {});
    Harness& h() { return *h_; }
    Engine& engine() { return h_->engine(); }
    GameStart* start() const { return start_; }
    Board& board() const;
    void Step(int frames = 1) { h_->Step(frames); }
    void Wait(double seconds);

    // GameManager.StartLevel, then frames until the level intro has closed. The start screen and
    // the level list go, as their buttons that start a level take them away.
    void StartLevel(int level);
    // A finger presses the piece in the slot, drags it so that its bottom-left map cell lies over
    // board cell (row, col), and lifts; returns in the frame after the release.
    void Place(int slot, int row, int col);
    // The piece resting in a tray slot, or null.
    Shape* TrayShape(int slot) const;
    // The screen point over a world point.
    Vec2 ScreenOf(Vec3 world) const;

private:
    TempDir data_;
    std::unique_ptr<Harness> h_;
    GameStart* start_ = nullptr;
};

}  // namespace qd::test
