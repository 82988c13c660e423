// Scene nodes: a named tree with transforms, an active flag and owned components.
//
// Lifecycle (as players of Unity-like engines expect it): a component's Awake runs the first time
// its node is active in a scene's hierarchy, then OnEnable; Start runs before its first Update;
// OnDisable runs when it leaves the active hierarchy; OnDestroy when it is destroyed. Destroy() is
// deferred to the end of the frame, so a node may destroy itself or others from any callback.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/math.h"

namespace qd {

class Node;
class Scene;
class RectTransform;

class Component {
public:
    virtual ~Component();

    Node* node() const { return node_; }
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;

    // Name used in prefab files ("SpriteRenderer", "Board"...).
    virtual const char* TypeName() const = 0;
    // A copy for Instantiate(). The copy is Awake'd again in its new tree, so a component holding
    // pointers into its own tree must find them again in Awake.
    virtual std::unique_ptr<Component> Clone() const = 0;
    // Reads the component's fields from its prefab object. Unknown members are ignored.
    virtual void Load(const nlohmann::json& fields);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // These two do nothing and note it: a component whose class leaves both alone is not called
    // again once started, so only the few that animate cost anything per frame. An override calls
    // them only to say it has nothing more to do per frame.
    virtual void Update() { idleUpdate_ = true; }
    virtual void LateUpdate() { idleLateUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The screen changed size (a window resized, turned or made full screen): whatever was worked
    // out from the screen at the start is worked out again, as a start at the new size would.
    // Heard by every awoken component of the scene, inactive ones too, parents before children,
    // in the frame's first step, before any update.
    virtual void OnScreenResized() {}
    // Lower runs first within each update phase; equal orders run in hierarchy order.
    virtual int ExecutionOrder() const { return 0; }

protected:
    Component() = default;
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;

private:
    friend class Node;
    friend class Scene;
    // Started, and neither Update nor LateUpdate does anything: the update phases skip it.
    bool Idle() const { return started_ && idleUpdate_ && idleLateUpdate_; }
    // OnEnable and OnDisable have run: it enters or leaves its scene's update list.
    void Enabled();
    void Disabled();

    static constexpr uint32_t kNotDue = UINT32_MAX;
    Node* node_ = nullptr;
    uint32_t dueSlot_ = kNotDue;  // its place in the scene's update list
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnabledCalled_ = false;
    bool idleUpdate_ = false, idleLateUpdate_ = false;
};

// Gives a component its Clone() by copy construction.
template <class T, class Base = Component>
class ComponentOf : public Base {
public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
};

// A pointer to a node that knows when the node is gone.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(Node* n);
    Node* get() const { return life_.expired() ? nullptr : node_; }
    explicit operator bool() const { return get() != nullptr; }
    Node* operator->() const { return get(); }
    bool operator==(const NodeRef& o) const { return get() == o.get(); }

private:
    Node* node_ = nullptr;
    std::weak_ptr<void> life_;
};

// A pointer to a component that knows when the component's node is gone.
template <class T>
class CompRef {
public:
    CompRef() = default;
    explicit CompRef(T* c) : node_(c ? c->node() : nullptr), comp_(c) {}
    T* get() const { return node_.get() ? comp_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    bool operator==(const CompRef& o) const { return comp_ == o.comp_; }
    bool Is(const T* c) const { return comp_ == c; }

private:
    NodeRef node_;
    T* comp_ = nullptr;
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    std::string tag;

    // ---- hierarchy
    Node* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    size_t ChildCount() const { return children_.size(); }
    Node* GetChild(size_t i) const { return children_[i].get(); }
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // Takes ownership; index -1 appends. Keeps the child's local transform.
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    Node* AddChild(std::string childName) { return AddChild(std::make_unique<Node>(std::move(childName))); }
    // Moves this node under newParent (which must not be this node or below it). With
    // worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    // Releases this node from its parent; the caller owns it.
    std::unique_ptr<Node> Detach();
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    // Child by "A/B/C" relative to this node, inactive nodes included; null when any part is missing.
    Node* Find(std::string_view path) const;
    // "Root/A/B" from the topmost ancestor below the scene root.
    std::string Path() const;
    bool IsChildOf(const Node* ancestor) const;

    // ---- activity
    bool activeSelf() const { return active_; }
    void SetActive(bool on);
    bool ActiveInHierarchy() const;

    // ---- transform (rotation in degrees about z)
    Vec3 localPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees) { localRotation_ = degrees; }
    Vec3 position() const { return WorldMatrix().Translation(); }
    void SetPosition(Vec3 world);
    Vec3 LossyScale() const { return WorldMatrix().LossyScale(); }
    Affine LocalMatrix() const;
    Affine WorldMatrix() const;
    Vec3 TransformPoint(Vec3 local) const { return WorldMatrix().Apply(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldMatrix().Inverse().Apply(world); }

    // ---- components
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AddComponent(std::unique_ptr<Component>(new T(std::forward<Args>(args)...))));
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    template <class T>
    T* GetComponent() const {
        // Components are only ever added, so each type's answer is kept until the next one
        // arrives: buttons and rects ask their ancestors every frame, and a dynamic_cast per
        // component per ask was a third of a headless frame.
        const std::type_info* type = &typeid(T);
        for (const auto& found : lookups_)
            if (found.type == type) return static_cast<T*>(found.component);
        T* hit = nullptr;
        for (auto& c : components_)
            if ((hit = dynamic_cast<T*>(c.get()))) break;
        lookups_.push_back({type, hit});
        return hit;
    }
    template <class T>
    T* GetOrAddComponent() {
        if (T* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (includeInactive || ch->activeSelf())
                if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        Visit(
            [&](Node& n) {
                for (auto& c : n.components_)
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            },
            includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (T* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    RectTransform* rect() const { return rect_; }

    // Depth-first, parents before children. Without includeInactive, inactive subtrees are skipped.
    void Visit(const std::function<void(Node&)>& fn, bool includeInactive = true) const;

    // A deep copy of this tree (components cloned), detached; its root keeps this node's name.
    std::unique_ptr<Node> CloneTree() const;

    // Deferred: the node and its subtree are removed at the end of the frame (at once when the
    // node is in no scene). Safe to call twice.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    NodeRef Ref() { return NodeRef(this); }
    const std::shared_ptr<void>& life() const { return life_; }

private:
    friend class Scene;
    friend class Component;
    void SetSceneRecursive(Scene* s);
    void RefreshActive(bool wasActive);
    void NotifyEnable(bool on);

    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    struct Lookup {
        const std::type_info* type;
        void* component;
    };
    mutable std::vector<Lookup> lookups_;  // GetComponent answers since the last AddComponent
    RectTransform* rect_ = nullptr;
    Vec3 localPosition_{};
    Vec3 localScale_ = Vec3::One();
    float localRotation_ = 0;
    bool active_ = true;
    bool destroyed_ = false;
    // ActiveInHierarchy as of the hierarchy change it was worked out after.
    mutable bool activeInHierarchy_ = false;
    mutable uint64_t activeAsOf_ = 0;
    std::shared_ptr<void> life_;
};

}  // namespace qd
