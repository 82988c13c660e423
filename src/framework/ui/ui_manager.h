// The window manager: makes each window class's one window on first use, stacks shown windows by
// drawing depth within their layer, puts a click-blocking mask behind modal windows, offers the
// back key to the top window, and passes a bag into each show and hide.
//
// A window class W derives from BaseWindow and declares its resource path as
// `static constexpr const char* kResPath = "UIPrefabs/Panel_Coin/Panel_Coin";`. A window is known
// by that path, so code below the screens can show and hide one by its path alone.
// Bags are borrowed for the duration of the call; a window keeps what it needs of one.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "context/context.h"
#include "context/event.h"
#include "context/execution_order.h"
#include "framework/ui/base_window.h"

namespace qd {

struct WindowRootInfo {
    NodeRef root;  // made on first use
    int startDepth = 1;
};

// What every window manager shares; UIManager adds the game's root and layers.
class BaseUIManagerCore {
public:
    using WindowId = size_t;
    static WindowId WindowIdOf(std::string_view resPath) { return std::hash<std::string_view>{}(resPath); }
    template <class W>
    static WindowId GenerateWindowId() {
        return WindowIdOf(W::kResPath);
    }

    BaseWindow* Base_ShowWindow(WindowId id, const char* className, const char* resPath,
                                const std::function<BaseWindow*(Node*)>& attach, bool animate,
                                const std::function<void()>& onComplete, const UIWindowContextData* data);
    void Base_HideWindow(WindowId id, bool animate, const std::function<void()>& onComplete,
                         const UIWindowContextData* data);
    void Base_PreLoadWindow(WindowId id, const char* className, const char* resPath,
                            const std::function<BaseWindow*(Node*)>& attach);
    BaseWindow* FindWindow(WindowId id) const;
    bool IsShown(WindowId id) const;
    WindowId IdOf(const BaseWindow* w) const;

    // The shown window with the greatest depth (the first met on a tie); cached until the next
    // show or hide.
    BaseWindow* GetTopWindow();

    Event<BaseWindow*> onWindowShowImmediate;
    Event<BaseWindow*> onWindowHideImmediate;

protected:
    virtual ~BaseUIManagerCore() = default;
    virtual Node* GetTargetWindowRoot(UIWindowType type) = 0;
    virtual int GetTargetWindowBaseDepth(UIWindowType type) const = 0;
    // Called after a window is made (creation steps 4 and 5); keepPosition for windows found in
    // the scene at start-up.
    void InitWindow(BaseWindow* w, WindowId id, bool keepPosition);
    void AdjustWindowDepth(BaseWindow* w);
    void AddColliderBgForWindow(BaseWindow* w);
    void HandleBackKey(bool backDown);

    std::vector<std::pair<WindowId, BaseWindow*>> m_AllWindowsDic;    // insertion order
    std::vector<std::pair<WindowId, BaseWindow*>> m_ShownWindowsDic;  // insertion order
    bool m_CheckTopWindowFlag = true;
    BaseWindow* m_TopWindowCache = nullptr;

private:
    BaseWindow* CreateWindow(WindowId id, const char* className, const char* resPath,
                             const std::function<BaseWindow*(Node*)>& attach);
    void AfterAddBgMask(BaseWindow* w, Node* mask);
};

template <class T>
class BaseUIManager : public SceneSingleton<T>, public BaseUIManagerCore {
public:
    template <class W>
    W* ShowWindow(const UIWindowContextData* showData = nullptr) {
        return static_cast<W*>(Base_ShowWindow(GenerateWindowId<W>(), typeid(W).name(), W::kResPath,
                                               Attach<W>, true, nullptr, showData));
    }
    template <class W>
    void PreLoadWindow() {
        Base_PreLoadWindow(GenerateWindowId<W>(), typeid(W).name(), W::kResPath, Attach<W>);
    }
    template <class W>
    void HideWindow(bool animate = true, const UIWindowContextData* hideData = nullptr) {
        Base_HideWindow(GenerateWindowId<W>(), animate, nullptr, hideData);
    }
    void HideWindow(BaseWindow* window, bool animate, const UIWindowContextData* hideData) {
        if (window) Base_HideWindow(IdOf(window), animate, nullptr, hideData);
    }
    // The window of the layout at resPath, as ShowWindow<W> and HideWindow<W> would show and hide
    // it; a window made here takes the window class that its layout names.
    BaseWindow* ShowWindow(std::string_view resPath, const UIWindowContextData* showData = nullptr) {
        const std::string path(resPath);
        return Base_ShowWindow(WindowIdOf(path), path.c_str(), path.c_str(), AttachNamed, true, nullptr,
                               showData);
    }
    void HideWindow(std::string_view resPath, bool animate = true,
                    const UIWindowContextData* hideData = nullptr) {
        Base_HideWindow(WindowIdOf(resPath), animate, nullptr, hideData);
    }
    template <class W>
    W* GetWindow(bool = false, bool = false) const {
        return static_cast<W*>(FindWindow(GenerateWindowId<W>()));
    }
    template <class W>
    bool IsWindowShown() const {
        return IsShown(GenerateWindowId<W>());
    }

    int ExecutionOrder() const override { return execution_order::kWindowManager; }

private:
    template <class W>
    static BaseWindow* Attach(Node* n) {
        return n->GetOrAddComponent<W>();
    }
    static BaseWindow* AttachNamed(Node* n) { return n->GetComponent<BaseWindow>(); }
};

class UIManager : public BaseUIManager<UIManager> {
public:
    static constexpr const char* kName = "UIManager";
    static constexpr const char* kRootPath = "UIPrefabs/UI Root";

    void Awake() override;
    void Update() override;

    Camera* uiCamera() const { return m_uiCamera; }
    Node* Root() const { return m_uiRootCanvas ? m_uiRootCanvas->node() : nullptr; }
    Node* uiRootTrans() const { return m_uiRootTrans.get(); }

protected:
    Node* GetTargetWindowRoot(UIWindowType type) override;
    int GetTargetWindowBaseDepth(UIWindowType type) const override;

private:
    NodeRef m_uiRootTrans;
    Canvas* m_uiRootCanvas = nullptr;
    Camera* m_uiCamera = nullptr;
    Camera* m_gameCamera = nullptr;
    std::map<UIWindowType, WindowRootInfo> m_WindowRootDic;
};

// Interface helpers the board uses.
struct UITools {
    // True when a press begins in this frame over an interface element.
    static bool IsTouchUI();
};

}  // namespace qd
