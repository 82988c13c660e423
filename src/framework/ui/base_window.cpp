/*
 * Gives the window layers printable names and does a window's own small jobs: making a fresh copy
 * through the component registry, finding its mask's image and passing a hide request to the
 * manager.
 */
#include "framework/ui/base_window.h"

#include <cstdio>
#include <cstdlib>

#include "engine/prefab.h"
#include "framework/ui/ui_manager.h"

namespace qd {

const char* UIWindowTypeName(UIWindowType t) {
    switch (t) {
        case UIWindowType::Bottom: return "Bottom";
        case UIWindowType::Fixed: return "Fixed";
        case UIWindowType::Normal: return "Normal";
        case UIWindowType::Normal2: return "Normal2";
        case UIWindowType::Popup: return "Popup";
        case UIWindowType::Popup2: return "Popup2";
        case UIWindowType::Top: return "Top";
        case UIWindowType::Top2: return "Top2";
    }
    return "Unknown";
}

std::unique_ptr<Component> BaseWindow::Clone() const {
    auto copy = CreateComponent(TypeName());
    if (!copy) {
        // An unregistered class ends the program here, so a caller never receives a null copy.
        std::fprintf(stderr, "window %s is not registered and cannot be copied\n", TypeName());
        std::abort();
    }
    return copy;
}

Image* BaseWindow::BgAlphaObj() {
    // A failed search is not remembered, so a mask added later is found by the next call.
    if (!m_BgAlphaObj)
        if (Node* mask = m_BgMaskObj.get()) m_BgAlphaObj = mask->GetComponent<Image>();
    return m_BgAlphaObj;
}

void BaseWindow::Hide() {
    if (UIManager* m = UIManager::InstanceNotAutoCreate()) m->HideWindow(this, true, nullptr);
}

}  // namespace qd
