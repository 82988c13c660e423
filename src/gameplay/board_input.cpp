// The board's drag input, once per frame: press picks a tray shape up, held drags it with a
// preview, release drops it.
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

// Press, hold and release are tested in that order, so one frame can pick up a piece and also move
// or drop it.
void Board::Update() {
    Engine& e = Engine::Current();
    const Input& in = e.input;
    if (UITools::IsTouchUI() || gameFinished) return;
    const Vec3 pos(in.PointerPosition(), 0);
    if (in.PointerDown()) {
        Camera* cam = e.scene.MainCamera();
        BoxCollider2D* hit = cam ? e.scene.Raycast2D(cam->ScreenToWorld(pos.xy()).xy()) : nullptr;
        if (hit) {
            Shape* picked = hit->node()->GetComponent<Shape>();
            shape = CompRef<Shape>(picked);
            // Asked before OnDragBegin, so a piece in a slot the tutorial holds back never starts
            // a drag.
            if (picked && !TutorialMgr::Instance().IsSlotDraggable(picked->posIndex)) return;
            if (picked) {
                picked->OnDragBegin(pos);
                isDrag = true;
            }
        }
    }
    if (in.PointerHeld() && isDrag)
        if (Shape* s = shape.get()) s->OnDrag(pos);
    if (in.PointerUp() && isDrag) {
        // The shape may be gone by now; isDrag is cleared either way.
        if (Shape* s = shape.get()) s->OnDragEnd(pos);
        isDrag = false;
    }
}

void Board::PutShape(Shape* s) {
    ++placements_;
    s->node()->name = "lockShape";
    std::erase_if(m_freeShapes, [&](const CompRef<Shape>& r) { return r.Is(s); });
    if (std::none_of(m_lockShapes.begin(), m_lockShapes.end(),
                     [&](const CompRef<Shape>& r) { return r.Is(s); }))
        m_lockShapes.emplace_back(s);
}

bool Board::CanShapeFileMatch(const ShapeFile& file, int mapRow, int mapCol) const {
    return model_.Fits(PieceOfShapeFile(file), mapRow, mapCol);
}

}  // namespace qd
