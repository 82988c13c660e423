// The base of every window: its properties (layer, mask), its hooks in their fixed order, the
// show/hide lock, its background mask and its drawing depth. Windows are made, shown and hidden
// only by the window manager (UIManager); no window has an enter or exit animation, so every
// show and hide completes within the call.
//
// Hook order: on creation OnInitProperty -> OnInit -> OnRefreshLanguage -> OnInitEnd; on show
// OnBeforeShow -> (activated) -> OnShow -> OnAfterShow; on hide OnBeforeHide -> OnHide ->
// (deactivated) -> OnAfterHide. A window is locked from the start of a show or hide to its end:
// a locked window ignores its buttons, its mask and any other show or hide.
#pragma once

#include <string>

#include "engine/components.h"
#include "engine/node.h"
#include "framework/ui/window_context_data.h"

namespace qd {

// The value is also the lowest drawing depth of the layer.
enum class UIWindowType : int {
    Bottom = 2,
    Fixed = 10,
    Normal = 100,
    Normal2 = 200,
    Popup = 300,
    Popup2 = 400,
    Top = 600,
    Top2 = 800,
};
const char* UIWindowTypeName(UIWindowType t);

enum class UIWindowBgMaskMode : int { None = 0, Normal = 1, Black = 2 };

struct UIWindowProperty {
    UIWindowType windowType = UIWindowType::Normal;
    UIWindowBgMaskMode bgMaskMode = UIWindowBgMaskMode::None;
    float bgMaskAlpha = 0.6f;
};

// Gives every window a canvas of its own and forwards the engine's callbacks to the window's
// five hooks.
class BaseWindowComponent : public Component {
public:
    void Awake() override { OnWindowAwake(); }
    void Start() override { OnWindowStart(); }
    void Update() override { OnWindowUpdate(); }
    void LateUpdate() override { OnWindowLateUpdate(); }
    void OnDestroy() override { OnWindowDestroy(); }

protected:
    virtual void OnWindowAwake() {}
    virtual void OnWindowStart() {}
    virtual void OnWindowUpdate() {}
    virtual void OnWindowLateUpdate() {}
    virtual void OnWindowDestroy() {}
};

class UIManager;
class BaseUIManagerCore;

class BaseWindow : public BaseWindowComponent {
public:
    // A copy is a fresh window of the same class (windows set themselves up when shown by the
    // manager, so a template's window carries no state worth copying). Found through the
    // component registry by TypeName(); window classes override it when they are not registered.
    std::unique_ptr<Component> Clone() const override;

    const UIWindowProperty& WindowProperty() const { return m_WindowProperty; }
    bool IsShown() const { return m_IsShown; }
    bool IsLock() const { return m_IsLock; }
    bool HasColliderBg() const { return m_BgMaskObj.get() != nullptr; }
    int MinPanelDepth() const { return m_MinPanelDepth; }
    Node* BgMaskObj() const { return m_BgMaskObj.get(); }
    // The mask's image, looked up on first use.
    Image* BgAlphaObj();

    // Asks the window manager to hide this window (animated, no bag); nothing without a manager.
    void Hide();

    // ---- overridable hooks, in slot order
    virtual void OnInitProperty(UIWindowProperty& property) = 0;
    virtual void OnInit() {}
    virtual void OnInitEnd() {}
    virtual void OnAddBgMask(Node* mask) { (void)mask; }
    virtual void OnBeforeShow(const UIWindowContextData* data) { (void)data; }
    virtual void OnShow(const UIWindowContextData* data) { (void)data; }
    virtual void OnAfterShow(const UIWindowContextData* data) { (void)data; }
    virtual void OnBeforeHide(const UIWindowContextData* data) { (void)data; }
    virtual void OnHide(const UIWindowContextData* data) { (void)data; }
    virtual void OnAfterHide(const UIWindowContextData* data) { (void)data; }
    virtual void OnClickCollider(Node* button) { (void)button; }
    virtual void OnClickBgMask() {}
    virtual void OnResetWindow() {}
    virtual void OnRefreshLanguage() {}
    virtual void OnInputKeyUpdate() {}
    virtual void OnAndroidBackDown() {}

private:
    friend class BaseUIManagerCore;
    UIWindowProperty m_WindowProperty;
    bool m_IsShown = false;
    bool m_IsLock = false;
    NodeRef m_BgMaskObj;
    Image* m_BgAlphaObj = nullptr;
    int m_MinPanelDepth = 0;
};

}  // namespace qd
