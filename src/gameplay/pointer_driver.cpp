/*
 * Turns tray slots and board cells into screen points and plays a finger's press, moves and
 * release through the input queue. Each event is followed by step_, so the game handles it in a
 * frame of its own before the next is pushed. The points depend on the live board and main camera,
 * which must exist before a drop point is asked for.
 */
#include "gameplay/pointer_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "gameplay/board.h"

namespace qd {

namespace {
Camera* MainCamera() { return Engine::Current().scene.MainCamera(); }
}  // namespace

Shape* PointerDriver::TrayShape(int slot) {
    Board* b = Board::instance();
    if (!b) return nullptr;
    for (Shape* s : b->FreeShapes())
        if (s->posIndex == slot) return s;
    return nullptr;
}

bool PointerDriver::PiecePressPoint(int slot, Vec2* out) {
    Shape* s = TrayShape(slot);
    Camera* cam = MainCamera();
    if (!s || !cam) return false;
    // Without a collider the node's own origin is used as the press point.
    const auto* box = s->node()->GetComponent<BoxCollider2D>();
    *out = cam->WorldToScreen(s->node()->TransformPoint(Vec3(box ? box->offset : Vec2{}, 0)));
    return true;
}

Vec2 PointerDriver::DropPoint(const Shape& shape, int row, int col) {
    const Board& b = *Board::instance();
    const Vec3 cell = b.node()->TransformPoint(
        {static_cast<float>(col) * b.Pitch(), static_cast<float>(row) * b.Pitch(), 0});
    // While dragged, the piece's origin hangs at (finger.x + middleOffset.x, finger.y + 2).
    return MainCamera()->WorldToScreen({cell.x - shape.middleOffset.x, cell.y - 2.0f, 0});
}

bool PointerDriver::Place(int slot, int row, int col, int heldFrames) {
    Vec2 press;
    if (!PiecePressPoint(slot, &press)) return false;
    // Worked out before the press, while the piece still rests in its slot and TrayShape can find
    // it.
    const Vec2 target = DropPoint(*TrayShape(slot), row, col);
    Input& in = Engine::Current().input;
    in.PushDown(press);
    step_();
    const int held = std::max(1, heldFrames);
    // The last held frame lands exactly on the target, so the release does not move the piece.
    // With 10 frames, frame 5 is halfway.
    for (int i = 1; i <= held; ++i) {
        in.PushMove(press + (target - press) * (static_cast<float>(i) / static_cast<float>(held)));
        step_();
    }
    in.PushUp(target);
    step_();
    return true;
}

void PointerDriver::Tap(Vec2 screen) {
    Input& in = Engine::Current().input;
    in.PushDown(screen);
    step_();
    in.PushUp(screen);
    step_();
}

void PointerDriver::Drag(Vec2 from, Vec2 to, double seconds) {
    Input& in = Engine::Current().input;
    // The small subtraction keeps a rounding error from adding a frame. 0.2 s gives 12 frames:
    // after the press come 11 moves, and the release takes the twelfth.
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds * 60 - 1e-9)));
    in.PushDown(from);
    step_();
    for (int i = 1; i < frames; ++i) {
        in.PushMove(from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
        step_();
    }
    in.PushUp(to);
    step_();
}

}  // namespace qd
