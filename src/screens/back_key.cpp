#include "screens/back_key.h"

#include <string_view>

#include "engine/components.h"
#include "framework/ui/base_window.h"

namespace qd {

namespace {
bool IsWayOut(std::string_view name) {
    return name == "CloseBtn" || name.starts_with("CloseBtn_") || name == "PauseBtn";
}

Node* Search(Node* n) {
    // An inactive node cuts off its whole subtree, so hidden panels offer no button.
    if (!n->ActiveInHierarchy()) return nullptr;
    // A matching button that is not interactable is passed over, and the search goes on into its
    // children.
    if (auto* b = n->GetComponent<Button>(); b && b->IsInteractable() && IsWayOut(n->name)) return n;
    for (const auto& child : n->children())
        if (Node* found = Search(child.get())) return found;
    return nullptr;
}
}  // namespace

Node* FindBackKeyButton(const BaseWindow& window) { return Search(window.node()); }

bool PressBackKeyButton(Node& under) {
    Node* button = Search(&under);
    if (!button) return false;
    button->GetComponent<Button>()->Click();
    return true;
}

bool PressBackKeyButton(const BaseWindow& window) { return PressBackKeyButton(*window.node()); }

}  // namespace qd
