#include "engine/node.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/scene.h"

namespace qd {

namespace {
// Moves on whenever any node's active flag or parent changes, so each node's cached
// ActiveInHierarchy (asked by every update of every component) is good until then.
uint64_t hierarchyChanges = 1;
}  // namespace

// ---- Component

Component::~Component() {
    if (dueSlot_ != kNotDue && node_ && node_->scene_) node_->scene_->LeaveUpdates(this);
}

// Before the callback: one that disables the component again unregisters it after this.
void Component::Enabled() {
    onEnabledCalled_ = true;
    if (node_->scene_) node_->scene_->JoinUpdates(this);
    OnEnable();
}

void Component::Disabled() {
    onEnabledCalled_ = false;
    if (node_->scene_) node_->scene_->LeaveUpdates(this);
    OnDisable();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!node_ || !node_->scene_ || !node_->ActiveInHierarchy()) return;
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        if (enabled_ && !onEnabledCalled_) Enabled();
    } else if (onEnabledCalled_) {
        Disabled();
    }
}

bool Component::IsActiveAndEnabled() const { return enabled_ && node_ && node_->ActiveInHierarchy(); }

void Component::Load(const nlohmann::json&) {}

// ---- NodeRef

NodeRef::NodeRef(Node* n) : node_(n) {
    if (n) life_ = n->life();
}

// ---- Node

Node::Node(std::string n) : name(std::move(n)), life_(std::make_shared<char>(0)) {}

Node::~Node() {
    // Released before anything else, so destructors run below find that the node has already let
    // go of the token NodeRef takes from it.
    life_.reset();
    // Children go first, then our components, so a component's destructor may still see its node.
    children_.clear();
    components_.clear();
    lookups_.clear();
}

// Takes ownership and returns the plain pointer. A negative index or one past the end appends. The
// parent, the counter and the scene are all set before NotifyEnable, so callbacks see the finished
// tree.
Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
    if (!child) return nullptr;
    Node* c = child.get();
    c->parent_ = this;
    ++hierarchyChanges;
    if (index < 0 || static_cast<size_t>(index) > children_.size())
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    if (c->scene_ != scene_) c->SetSceneRecursive(scene_);
    if (scene_ && c->ActiveInHierarchy()) c->NotifyEnable(true);
    return c;
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    // OnDisable runs while the parent and scene are still set, so callbacks can reach both.
    if (scene_ && ActiveInHierarchy()) NotifyEnable(false);
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is moved out first; erasing the slot while it still held the node would destroy
    // it.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    ++hierarchyChanges;
    SetSceneRecursive(nullptr);
    return self;
}

// Moves a node that already has a parent; a node without one belongs to an outside owner, so there
// is nothing to move and the program aborts. On a live node the move passes through OnDisable and,
// if the new place is active, OnEnable.
void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (!newParent || newParent == parent_) return;
    // A node under its own descendant would form a loop of owners and parents that the upward
    // walks could not leave.
    if (newParent == this || newParent->IsChildOf(this)) {
        std::fprintf(stderr, "Node::SetParent: \"%s\" cannot become a child of itself\n", name.c_str());
        std::abort();
    }
    // Must be read before Detach, which cuts the parent chain it depends on.
    Affine world = WorldMatrix();
    const bool hadParent = parent_ != nullptr;
    std::unique_ptr<Node> self = hadParent ? Detach() : nullptr;
    if (!self) {
        std::fprintf(stderr, "Node::SetParent: \"%s\" has no owner to move it from\n", name.c_str());
        std::abort();
    }
    newParent->AddChild(std::move(self));
    if (worldPositionStays) {
        // Expresses the old world map in the new parent's space: a parent at x 100 with scale 2
        // turns world x 130 into local 15. Any shear is lost, as a node stores only scale,
        // rotation and position.
        Affine local = newParent->WorldMatrix().Inverse() * world;
        SetLocalScale(local.LossyScale());
        SetLocalRotation(local.RotationDeg());
        SetLocalPosition(local.Translation());
    }
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    const int from = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(s.size()) - 1);
    if (from == index) return;
    auto moving = std::move(s[from]);
    s.erase(s.begin() + from);
    s.insert(s.begin() + index, std::move(moving));
    if (scene_) scene_->ReorderUpdates();
}

// Matches direct children one path part at a time, and the first child with the name wins.
// Inactive nodes are found too.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    size_t start = 0;
    // The <= lets an empty path or a trailing slash yield an empty part, which matches only a
    // child with an empty name. After the last part, start is size + 1 and the loop ends.
    while (cur && start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        const Node* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        cur = next;
        start = end + 1;
    }
    return const_cast<Node*>(cur);
}

std::string Node::Path() const {
    std::string p = name;
    // Stops before the topmost node, so the result is relative to it and can be given to Find
    // there; the topmost node itself gives just its name.
    for (const Node* n = parent_; n && n->parent_; n = n->parent_) p = n->name + "/" + p;
    return p;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = parent_; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

void Node::SetActive(bool on) {
    if (active_ == on) return;
    // Read before the flag changes. Under an inactive parent the state is false before and after,
    // so no callbacks run.
    const bool was = ActiveInHierarchy();
    active_ = on;
    ++hierarchyChanges;
    RefreshActive(was);
}

void Node::RefreshActive(bool wasActive) {
    if (!scene_) return;
    const bool now = ActiveInHierarchy();
    if (now != wasActive) NotifyEnable(now);
}

bool Node::ActiveInHierarchy() const {
    // The recursion refreshes stale ancestors as well, so after one change each node is worked out
    // at most once until the next.
    if (activeAsOf_ != hierarchyChanges) {
        activeInHierarchy_ = active_ && (!parent_ || parent_->ActiveInHierarchy());
        activeAsOf_ = hierarchyChanges;
    }
    return activeInHierarchy_;
}

void Node::NotifyEnable(bool on) {
    // Indices, not iterators: a callback may add components or children.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (on) {
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            if (c->enabled_ && !c->onEnabledCalled_ && ActiveInHierarchy()) c->Enabled();
        } else if (c->onEnabledCalled_) {
            c->Disabled();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->active_) children_[i]->NotifyEnable(on);
}

void Node::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->SetSceneRecursive(s);
}

Vec3 Node::localPosition() const {
    if (rect_) return Vec3(rect_->AnchorReference() + rect_->anchoredPosition, localPosition_.z);
    return localPosition_;
}

void Node::SetLocalPosition(Vec3 p) {
    if (rect_) rect_->anchoredPosition = p.xy() - rect_->AnchorReference();
    // For a rectangle node, localPosition reads only z from here; x and y come from the anchored
    // position.
    localPosition_ = p;
}

// If the parent has zero scale, Inverse gives the identity and the world point is used as the
// local one.
void Node::SetPosition(Vec3 world) {
    if (parent_)
        SetLocalPosition(parent_->WorldMatrix().Inverse().Apply(world));
    else
        SetLocalPosition(world);
}

Affine Node::LocalMatrix() const { return Affine::Trs(localPosition(), localRotation_, localScale_); }

Affine Node::WorldMatrix() const {
    // A root canvas in a scene ignores its own transform and its parents. Without a camera or a
    // positive canvas height it falls through to the ordinary matrix.
    if (rect_) {
        if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->IsRoot() && scene_) {
            // A root canvas sits in front of the interface camera, one canvas unit per
            // (visible height / canvas height) world units.
            Camera* cam = scene_->InterfaceCamera();
            if (!cam) cam = scene_->MainCamera();
            const Vec2 size = scene_->RootCanvasSize(*canvas);
            if (cam && size.y > 0) {
                // orthographicSize is half the visible height: 5 with a canvas 1000 high gives
                // 0.01 world units per canvas unit.
                const float k = 2.0f * cam->orthographicSize / size.y;
                const Vec3 c = cam->node()->position();
                return Affine::Trs({c.x, c.y, c.z + 10.0f}, 0, {k, k, 1});
            }
        }
    }
    const Affine local = LocalMatrix();
    return parent_ ? parent_->WorldMatrix() * local : local;
}

Component* Node::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    if (auto* rt = dynamic_cast<RectTransform*>(raw)) {
        rect_ = rt;
    }
    components_.push_back(std::move(c));
    lookups_.clear();
    if (rect_ == raw) {
        // Keep the node where it was; from now on its position is an anchored position.
        static_cast<RectTransform*>(raw)->anchoredPosition = localPosition_.xy() - rect_->AnchorReference();
    }
    if (scene_ && ActiveInHierarchy()) {
        raw->awoken_ = true;
        raw->Awake();
        if (raw->enabled_ && ActiveInHierarchy() && !raw->onEnabledCalled_) raw->Enabled();
    }
    return raw;
}

void Node::Visit(const std::function<void(Node&)>& fn, bool includeInactive) const {
    // Leaves out the whole subtree of an inactive node, not just the node.
    if (!includeInactive && !active_) return;
    fn(const_cast<Node&>(*this));
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Visit(fn, includeInactive);
}

// The copy has no parent or scene, so adding its components and children fires no callbacks; those
// come when it joins a scene.
std::unique_ptr<Node> Node::CloneTree() const {
    auto copy = std::make_unique<Node>(name);
    copy->tag = tag;
    copy->localPosition_ = localPosition_;
    copy->localScale_ = localScale_;
    copy->localRotation_ = localRotation_;
    copy->active_ = active_;
    ++hierarchyChanges;
    for (auto& c : components_) {
        auto cc = c->Clone();
        cc->enabled_ = c->enabled_;
        Component* added = copy->AddComponent(std::move(cc));
        // The copy, not yet in a tree, would take its anchored position from the bare local one.
        if (c.get() == rect_) static_cast<RectTransform*>(added)->anchoredPosition = rect_->anchoredPosition;
    }
    for (auto& ch : children_) copy->AddChild(ch->CloneTree());
    return copy;
}

// In a scene the node is only queued, and the flag makes repeated calls do nothing. A node with
// neither scene nor parent is just marked, as its owner holds it.
void Node::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (scene_) {
        scene_->QueueDestroy(this);
    } else if (parent_) {
        // The node is deleted when self goes out of scope, so no member may be used after this
        // block.
        auto self = Detach();  // not in a scene: nothing can be iterating over it
    }
}

}  // namespace qd
