// Hands a node's raw pointer events (down, up, begin drag, drag) to callbacks, for elements that
// are held and dragged rather than clicked. Put it before the node's Button in the layout: it then
// takes the presses and passes them on to the Button, which keeps its hover and press looks.
#pragma once

#include <functional>

#include "engine/components.h"

namespace qd {

class PointerListener : public ComponentOf<PointerListener>, public PointerHandler {
public:
    using Callback = std::function<void(const PointerEventData&)>;

    const char* TypeName() const override { return "PointerListener"; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PointerListener>(); }

    Callback onPointerDown, onPointerUp, onBeginDrag, onDrag;

    bool WantsClick() const override;
    bool WantsDrag() const override { return WantsClick(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

private:
    Button* button() const { return node()->GetComponent<Button>(); }
};

}  // namespace qd
