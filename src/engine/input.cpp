#include "engine/input.h"

namespace qd {

void Input::BeginFrame() {
    down_ = up_ = back_ = moved_ = false;
    // A vector drained whole and cleared keeps its storage: queueing allocates nothing once warm.
    for (size_t i = 0; i < queue_.size(); ++i) {
        const InputEvent e = queue_[i];
        // A hovering mouse that presses or drags is still where the pointer is.
        if (hovering_ && e.type != InputEvent::Type::BackKey && e.type != InputEvent::Type::PointerLeave)
            hover_ = e.position;
        switch (e.type) {
            case InputEvent::Type::PointerDown:
                if (held_) break;  // a second press without a release: ignore
                down_ = held_ = true;
                moved_ = moved_ || !(position_ == e.position);
                position_ = e.position;
                break;
            case InputEvent::Type::PointerMove:
                moved_ = moved_ || !(position_ == e.position);
                position_ = e.position;
                break;
            case InputEvent::Type::PointerUp:
                if (!held_) break;
                up_ = true;
                held_ = false;
                moved_ = moved_ || !(position_ == e.position);
                position_ = e.position;
                break;
            case InputEvent::Type::BackKey: back_ = true; break;
            case InputEvent::Type::PointerHover:
                // A mouse passing over is no move of the pointer: only a held one drags.
                hovering_ = true;
                hover_ = e.position;
                break;
            case InputEvent::Type::PointerLeave: hovering_ = false; break;
        }
    }
    queue_.clear();
}

}  // namespace qd
