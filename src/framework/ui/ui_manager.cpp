#include "framework/ui/ui_manager.h"

#include <algorithm>
#include <climits>

#include "engine/engine.h"
#include "engine/log.h"
#include "framework/ui/window_services.h"

namespace qd {

namespace {
// Canvas units a background mask is wider than its window, half past each side: more than any
// screen shows beside a portrait canvas.
constexpr float kMaskWiderBy = 40000;
// Awake fills the layer table from this list. A type left out would get no layer node, and its
// base depth would fall back to 1.
constexpr UIWindowType kAllTypes[] = {UIWindowType::Bottom,  UIWindowType::Fixed, UIWindowType::Normal,
                                      UIWindowType::Normal2, UIWindowType::Popup, UIWindowType::Popup2,
                                      UIWindowType::Top,     UIWindowType::Top2};

// A linear search that returns the stored value itself, or null when the key is absent, so it
// suits only lists whose values are pointers.
template <class Map, class Key>
auto Lookup(const Map& m, const Key& k) -> decltype(m.begin()->second) {
    for (auto& [key, value] : m)
        if (key == k) return value;
    return nullptr;
}

std::vector<Canvas*> CanvasesOf(const Node* n, bool includeInactive) {
    std::vector<Canvas*> out;
    n->GetComponentsInChildren<Canvas>(out, includeInactive);
    return out;
}
}  // namespace

// ---- BaseUIManagerCore

BaseWindow* BaseUIManagerCore::FindWindow(WindowId id) const { return Lookup(m_AllWindowsDic, id); }
bool BaseUIManagerCore::IsShown(WindowId id) const { return Lookup(m_ShownWindowsDic, id) != nullptr; }

// Returns 0 for a window that was never registered.
BaseUIManagerCore::WindowId BaseUIManagerCore::IdOf(const BaseWindow* w) const {
    for (auto& [id, win] : m_AllWindowsDic)
        if (win == w) return id;
    return 0;
}

BaseWindow* BaseUIManagerCore::CreateWindow(WindowId id, const char* className, const char* resPath,
                                            const std::function<BaseWindow*(Node*)>& attach) {
    if (!resPath || !*resPath) {
        log::Error("UIManager: window {} has no resource path", className);
        return nullptr;
    }
    const Node* templ = LoadWindowTemplate(resPath);
    if (!templ) {
        log::Error("UIManager: cannot load window {} from \"{}\"", className, resPath);
        return nullptr;
    }
    // Made active, so its own canvases count in the depth of the show that made it.
    Node* n = Engine::Current().Instantiate(*templ);
    // The attach function either adds the wanted class or only looks for one the layout already
    // carries. In the second case it can return null, and the fresh instance is destroyed so that
    // no ownerless node stays in the scene.
    BaseWindow* w = attach(n);
    if (!w) {
        log::Error("UIManager: the layout \"{}\" names no window class", resPath);
        n->Destroy();
        return nullptr;
    }
    InitWindow(w, id, /*keepPosition=*/false);
    return w;
}

void BaseUIManagerCore::InitWindow(BaseWindow* w, WindowId id, bool keepPosition) {
    Node* n = w->node();
    // AdjustWindowDepth compares against this starting value, so a window whose computed depth is
    // 1 keeps the sorting orders of its layout.
    w->m_MinPanelDepth = 1;
    if (!n->GetComponent<Canvas>()) {
        log::Warn("window {} needs a canvas with its own sorting on its root; one was added", w->TypeName());
        n->AddComponent<Canvas>()->overrideSorting = true;
    }
    if (!n->rect()) n->AddComponent<RectTransform>()->Fill();
    // The window sets its properties first because windowType selects the layer further down.
    w->OnInitProperty(w->m_WindowProperty);
    w->OnInit();
    w->OnRefreshLanguage();
    std::vector<Button*> buttons;
    n->GetComponentsInChildren<Button>(buttons, /*includeInactive=*/true);
    // Covers the buttons present once OnInit and OnRefreshLanguage have run, inactive ones
    // included; a button added later is not wired here. The listener holds a NodeRef and checks it
    // on each click, and a locked window ignores the click without a sound.
    for (Button* b : buttons) {
        Node* bn = b->node();
        NodeRef ref(bn);
        b->AddListener([w, ref] {
            Node* clicked = ref.get();
            if (!clicked || w->m_IsLock) return;
            w->OnClickCollider(clicked);
            PlayClickSound();
        });
    }
    Node* layer = GetTargetWindowRoot(w->m_WindowProperty.windowType);
    if (layer && n->parent() != layer) n->SetParent(layer, keepPosition);
    if (!keepPosition) n->SetLocalPosition({0, 0, 0});
    // Registered before OnInitEnd, so FindWindow already finds the window from that hook, but not
    // yet from OnInit.
    m_AllWindowsDic.emplace_back(id, w);
    w->OnInitEnd();
}

// Puts the window above the active canvases of its layer, and never below the layer's base depth.
// With base 100 and active canvases at 100 and 101 the depth is 102, and own canvases at 0, 5 and
// 5 become 102, 103 and 104. The stable sort keeps canvases with equal orders in the sequence they
// were collected.
void BaseUIManagerCore::AdjustWindowDepth(BaseWindow* w) {
    const UIWindowType type = w->m_WindowProperty.windowType;
    Node* layer = GetTargetWindowRoot(type);
    int highest = INT_MIN;
    if (layer)
        for (Canvas* c : CanvasesOf(layer, /*includeInactive=*/false))
            highest = std::max(highest, c->sortingOrder);
    const int depth = std::max(highest == INT_MIN ? 0 : highest + 1, GetTargetWindowBaseDepth(type));
    if (depth == w->m_MinPanelDepth) return;
    auto canvases = CanvasesOf(w->node(), /*includeInactive=*/true);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    int order = depth;
    for (Canvas* c : canvases) c->sortingOrder = order++;
    w->m_MinPanelDepth = depth;
}

void BaseUIManagerCore::AddColliderBgForWindow(BaseWindow* w) {
    const auto mode = w->m_WindowProperty.bgMaskMode;
    if (w->m_BgMaskObj || mode == UIWindowBgMaskMode::None) return;
    // Under the window's lowest canvas, so it lies below everything the window draws.
    auto canvases = CanvasesOf(w->node(), true);
    Node* host = w->node();
    int lowest = INT_MAX;
    for (Canvas* c : canvases)
        if (c->sortingOrder < lowest) {
            lowest = c->sortingOrder;
            host = c->node();
        }
    Node* mask = host->Find("_WindowBg");
    if (!mask) {
        auto made = std::make_unique<Node>("_WindowBg");
        auto* rect = made->AddComponent<RectTransform>();
        rect->Fill();
        // Past the sides too: a portrait canvas in a landscape window leaves them uncovered.
        rect->sizeDelta.x = kMaskWiderBy;
        auto* img = made->AddComponent<Image>();
        img->color = Color::Black();
        img->color.a = mode == UIWindowBgMaskMode::Black ? w->m_WindowProperty.bgMaskAlpha : 0.0f;
        made->AddComponent<Button>()->pressedScale = 1.0f;
        mask = host->AddChild(std::move(made), 0);
    }
    if (!mask) {
        log::Error("AddColliderBgForWindow() failed! window = {}", w->TypeName());
        return;
    }
    AfterAddBgMask(w, mask);
}

void BaseUIManagerCore::AfterAddBgMask(BaseWindow* w, Node* mask) {
    if (Node* old = w->m_BgMaskObj.get(); old && old != mask) old->Destroy();
    w->m_BgMaskObj = NodeRef(mask);
    w->m_BgAlphaObj = nullptr;
    Button* b = mask->GetOrAddComponent<Button>();
    b->pressedScale = 1.0f;
    // Clicks on the mask go to OnClickBgMask, and are dropped while the window is locked.
    b->AddListener([w] {
        if (!w->m_IsLock) w->OnClickBgMask();
    });
    w->OnAddBgMask(mask);
}

BaseWindow* BaseUIManagerCore::Base_ShowWindow(WindowId id, const char* className, const char* resPath,
                                               const std::function<BaseWindow*(Node*)>& attach, bool,
                                               const std::function<void()>& onComplete,
                                               const UIWindowContextData* data) {
    // A window already shown is returned as it is: its hooks do not run, data is not delivered and
    // onComplete is not called.
    if (BaseWindow* shown = Lookup(m_ShownWindowsDic, id)) return shown;
    BaseWindow* w = FindWindow(id);
    if (!w) {
        w = CreateWindow(id, className, resPath, attach);
        if (!w) {
            log::Error("CreateWindow() failed! window = {}", className);
            return nullptr;
        }
    } else if (w->m_IsLock) {
        return w;
    }
    // A window being reopened is still inactive here, so its own canvases do not raise the result.
    // Alone in a layer with base 100 it gets 100 again instead of climbing with each show.
    AdjustWindowDepth(w);
    AddColliderBgForWindow(w);
    w->OnBeforeShow(data);
    w->m_IsShown = true;
    w->m_IsLock = true;
    w->node()->SetActive(true);
    w->OnShow(data);
    w->m_IsLock = false;
    w->OnAfterShow(data);
    // Listed before onComplete and the event, so code run from either finds the window shown and
    // can hide it.
    m_ShownWindowsDic.emplace_back(id, w);
    m_CheckTopWindowFlag = true;
    if (onComplete) onComplete();
    onWindowShowImmediate.Raise(w);
    return w;
}

void BaseUIManagerCore::Base_PreLoadWindow(WindowId id, const char* className, const char* resPath,
                                           const std::function<BaseWindow*(Node*)>& attach) {
    BaseWindow* w = FindWindow(id);
    if (!w) {
        w = CreateWindow(id, className, resPath, attach);
        if (!w) {
            log::Error("CreateWindow() failed! window = {}", className);
            return;
        }
    }
    // A shown window must not be touched, since the steps below would deactivate it. Otherwise the
    // window is left ready but inactive, with no show hook run.
    if (IsShown(id)) return;
    AdjustWindowDepth(w);
    AddColliderBgForWindow(w);
    w->node()->SetActive(false);
}

void BaseUIManagerCore::Base_HideWindow(WindowId id, bool, const std::function<void()>& onComplete,
                                        const UIWindowContextData* data) {
    BaseWindow* w = Lookup(m_ShownWindowsDic, id);
    // Hiding a window that is not shown, or is locked, does nothing, and onComplete is not called.
    if (!w || w->m_IsLock) return;
    w->OnBeforeHide(data);
    w->m_IsLock = true;
    // OnHide runs while the node is still active; OnAfterHide runs once it is inactive.
    w->OnHide(data);
    w->node()->SetActive(false);
    w->m_IsShown = false;
    w->m_IsLock = false;
    w->OnAfterHide(data);
    // Erased by id after the hooks, since a hook may show or hide other windows and so change this
    // list.
    std::erase_if(m_ShownWindowsDic, [&](auto& e) { return e.first == id; });
    m_CheckTopWindowFlag = true;
    if (onComplete) onComplete();
    onWindowHideImmediate.Raise(w);
}

BaseWindow* BaseUIManagerCore::GetTopWindow() {
    if (m_CheckTopWindowFlag) {
        m_CheckTopWindowFlag = false;
        m_TopWindowCache = nullptr;
        for (auto& [id, w] : m_ShownWindowsDic)
            if (!m_TopWindowCache || w->MinPanelDepth() > m_TopWindowCache->MinPanelDepth())
                m_TopWindowCache = w;
    }
    return m_TopWindowCache;
}

void BaseUIManagerCore::HandleBackKey(bool backDown) {
    BaseWindow* top = GetTopWindow();
    if (!top) return;
    // The top window is fetched once, so a window that hides itself on the back key still gets
    // this frame's OnInputKeyUpdate. That call comes on every update, with or without a back
    // press.
    if (backDown) top->OnAndroidBackDown();
    top->OnInputKeyUpdate();
}

// ---- UIManager

void UIManager::Awake() {
    SceneSingleton<UIManager>::Awake();
    Engine& e = Engine::Current();
    // The root is taken from a preset reference, then by name, then as the parent of a root canvas
    // that is not directly under the scene root. Only when all three fail is it instantiated from
    // kRootPath.
    Node* root = m_uiRootTrans.get();
    if (!root) root = e.scene.Find("UI Root");
    if (!root) {
        std::vector<Canvas*> canvases;
        e.scene.root().GetComponentsInChildren<Canvas>(canvases, true);
        for (Canvas* c : canvases)
            if (c->IsRoot() && c->node()->parent() && c->node()->parent() != &e.scene.root()) {
                root = c->node()->parent();
                break;
            }
    }
    if (!root) {
        root = e.Instantiate(kRootPath);
        if (root) root->name = "UI Root";
    }
    if (!root) {
        log::Error("UIManager : Can not find UIRoot!");
        return;
    }
    m_uiRootTrans = NodeRef(root);
    // Only direct children count; the first one with a canvas becomes the parent of all layer
    // nodes.
    for (auto& ch : root->children())
        if (auto* c = ch->GetComponent<Canvas>()) {
            m_uiRootCanvas = c;
            break;
        }
    if (!m_uiRootCanvas) {
        log::Error("UIManager : Can not find Canvas Root!");
        return;
    }
    if (Node* camNode = root->Find("UICamera")) m_uiCamera = camNode->GetComponent<Camera>();
    if (!m_uiCamera)
        for (auto& ch : root->children())
            if (auto* c = ch->GetComponent<Camera>()) {
                m_uiCamera = c;
                break;
            }
    m_gameCamera = e.scene.MainCamera();
    // Each layer starts at the numeric value of its type. This must come before InitWindow below,
    // which gets no layer for a type absent from the table.
    for (UIWindowType t : kAllTypes) m_WindowRootDic[t] = WindowRootInfo{NodeRef(), static_cast<int>(t)};
    // Windows already placed under the root are taken in, but not counted as shown.
    std::vector<BaseWindow*> present;
    root->GetComponentsInChildren<BaseWindow>(present, true);
    for (BaseWindow* w : present) {
        InitWindow(w, typeid(*w).hash_code(), /*keepPosition=*/true);
        if (w->node()->ActiveInHierarchy()) {
            AdjustWindowDepth(w);
            AddColliderBgForWindow(w);
        }
    }
}

void UIManager::Update() { HandleBackKey(Engine::Current().input.BackKeyDown()); }

// Creates the layer node on first request, filling the root canvas, and creates it again if the
// stored reference has gone null. Returns null without a root canvas, in which case InitWindow
// leaves the window under its present parent.
Node* UIManager::GetTargetWindowRoot(UIWindowType type) {
    auto it = m_WindowRootDic.find(type);
    if (it == m_WindowRootDic.end() || !m_uiRootCanvas) return nullptr;
    if (Node* n = it->second.root.get()) return n;
    auto made = std::make_unique<Node>(std::string(UIWindowTypeName(type)) + "Root");
    made->AddComponent<RectTransform>()->Fill();
    Node* n = m_uiRootCanvas->node()->AddChild(std::move(made));
    it->second.root = NodeRef(n);
    return n;
}

int UIManager::GetTargetWindowBaseDepth(UIWindowType type) const {
    auto it = m_WindowRootDic.find(type);
    return it == m_WindowRootDic.end() ? 1 : it->second.startDepth;
}

bool UITools::IsTouchUI() {
    Engine& e = Engine::Current();
    return e.input.PointerDown() && e.scene.IsPointerOverUI(e.input.PointerPosition());
}

}  // namespace qd
