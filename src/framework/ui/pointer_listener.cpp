#include "framework/ui/pointer_listener.h"

#include "engine/prefab.h"

namespace qd {

// A disabled button takes nothing, as a plain button would.
bool PointerListener::WantsClick() const {
    const Button* b = button();
    return !b || b->IsInteractable();
}

void PointerListener::OnPointerDown(const PointerEventData& e) {
    if (Button* b = button()) b->OnPointerDown(e);
    if (onPointerDown) onPointerDown(e);
}

void PointerListener::OnPointerUp(const PointerEventData& e) {
    if (Button* b = button()) b->OnPointerUp(e);
    if (onPointerUp) onPointerUp(e);
}

// The click itself is the button's (its listeners, if any are left, run).
void PointerListener::OnPointerClick(const PointerEventData& e) {
    if (Button* b = button()) b->OnPointerClick(e);
}

void PointerListener::OnBeginDrag(const PointerEventData& e) {
    if (onBeginDrag) onBeginDrag(e);
}

void PointerListener::OnDrag(const PointerEventData& e) {
    if (onDrag) onDrag(e);
}

void PointerListener::OnPointerEnter(const PointerEventData& e) {
    if (Button* b = button()) b->OnPointerEnter(e);
}

void PointerListener::OnPointerExit(const PointerEventData& e) {
    if (Button* b = button()) b->OnPointerExit(e);
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::PointerListener)
