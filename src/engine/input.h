// Pointer and back-key state for one frame, built from a queue of platform events. The SDL
// backend pushes mouse and first-touch events; the headless backend and tests push their own.
// Hover exists only for a mouse: it starts with a hover event (motion with no button held) and
// ends with a leave event (the mouse left the window, or a touch arrived). A touch screen never
// hovers.
#pragma once

#include <vector>

#include "engine/math.h"

namespace qd {

struct InputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, BackKey, PointerHover, PointerLeave };
    Type type;
    Vec2 position;  // screen pixels, origin top left, y down
};

class Input {
public:
    void Push(InputEvent e) { queue_.push_back(e); }
    void PushDown(Vec2 p) { Push({InputEvent::Type::PointerDown, p}); }
    void PushMove(Vec2 p) { Push({InputEvent::Type::PointerMove, p}); }
    void PushUp(Vec2 p) { Push({InputEvent::Type::PointerUp, p}); }
    void PushBack() { Push({InputEvent::Type::BackKey, {}}); }
    // A mouse over the window with no button held.
    void PushHover(Vec2 p) { Push({InputEvent::Type::PointerHover, p}); }
    // The mouse left the window, or the pointer became a touch: nothing is hovered any more.
    void PushLeave() { Push({InputEvent::Type::PointerLeave, {}}); }

    // Clears the per-frame flags and applies every queued event. A press and a release queued for
    // the same frame both show (down and up true, held false).
    void BeginFrame();

    bool PointerDown() const { return down_; }  // went down this frame
    bool PointerHeld() const { return held_; }  // is down now
    bool PointerUp() const { return up_; }      // went up this frame
    Vec2 PointerPosition() const { return position_; }
    bool BackKeyDown() const { return back_; }
    // The pointer moved this frame while pressed or held (a hover is no move).
    bool PointerMoved() const { return moved_; }
    // A mouse is known to be over the window, at HoverPosition() (held or not). Hovering leaves
    // the pointer's own state and position alone.
    bool PointerHovering() const { return hovering_; }
    Vec2 HoverPosition() const { return hover_; }

    // Only the first touch is ever tracked; kept for the start-up's switch.
    bool multiTouchEnabled = false;

private:
    std::vector<InputEvent> queue_;
    bool down_ = false, held_ = false, up_ = false, back_ = false, moved_ = false, hovering_ = false;
    Vec2 position_{}, hover_{};
};

}  // namespace qd
