// Drives the board as a finger would, through the real input queue: the test and script harness
// of the game. Each call pushes pointer events and runs the frames itself.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"

namespace qd {

class Shape;

class PointerDriver {
public:
    // Runs one frame of the game.
    explicit PointerDriver(std::function<void()> stepFrame) : step_(std::move(stepFrame)) {}

    // The piece resting in tray slot 0-2, or null.
    static Shape* TrayShape(int slot);
    // The screen point of the centre of the slot's piece (its collider), or none without a piece.
    static bool PiecePressPoint(int slot, Vec2* out);
    // The screen point at which the finger puts the piece's bottom-left map cell over board cell
    // (row, col); row and col may lie off the board.
    static Vec2 DropPoint(const Shape& shape, int row, int col);

    // A press frame on the slot's piece, `heldFrames` held frames (at least 1) moving in a
    // straight line to the drop point, then a release frame there; returns after the release
    // frame. False (and nothing happens) when the slot holds no piece.
    bool Place(int slot, int row, int col, int heldFrames = 10);
    // Down in one frame and up in the next, at the same point.
    void Tap(Vec2 screen);
    // Down at the start, held frames along the line for `seconds`, up at the end.
    void Drag(Vec2 from, Vec2 to, double seconds = 0.2);

private:
    std::function<void()> step_;
};

}  // namespace qd
