#include "engine/scene.h"

#include <algorithm>
#include <iterator>

#include "engine/assets.h"
#include "engine/input.h"
#include "engine/particles.h"

namespace qd {

// The root is never added to a parent, so its scene pointer is set here by hand.
Scene::Scene() : root_(std::make_unique<Node>("[Scene]")) { root_->scene_ = this; }

Scene::~Scene() { Clear(); }

// The returned pointer is borrowed: the tree owns the node, and the pointer dangles once the node
// has been deleted.
Node* Scene::CreateNode(std::string name, Node* parent) {
    return (parent ? parent : root_.get())->AddChild(std::make_unique<Node>(std::move(name)));
}

Node* Scene::Adopt(std::unique_ptr<Node> tree, Node* parent) {
    return (parent ? parent : root_.get())->AddChild(std::move(tree));
}

// When several enabled cameras share the role, the one enabled first wins; null when there is
// none.
Camera* Scene::MainCamera() const {
    for (Camera* c : cameras_)
        if (c->role == Camera::Role::Main) return c;
    return nullptr;
}

Camera* Scene::InterfaceCamera() const {
    for (Camera* c : cameras_)
        if (c->role == Camera::Role::Interface) return c;
    return nullptr;
}

void Scene::SetScreen(ScreenInfo size) {
    if (size == screen) return;
    screen = size;
    // A handler may add or remove nodes: the components are gathered first.
    std::vector<CompRef<Component>> heard;
    root_->Visit([&](Node& n) {
        for (const auto& c : n.components())
            if (c->awoken_) heard.emplace_back(c.get());
    });
    for (auto& c : heard)
        if (c) c->OnScreenResized();
}

Vec2 Scene::RootCanvasSize(const Canvas& rootCanvas) const {
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    const auto* scaler = rootCanvas.node()->GetComponent<CanvasScaler>();
    const float f = scaler ? scaler->ScaleFactor(w, h) : 1.0f;
    Vec2 size{w / f, h / f};
    // A portrait interface in a wider window keeps its widest shape, centred.
    if (scaler && scaler->widestAspect > 0) size.x = std::min(size.x, size.y * scaler->widestAspect);
    return size;
}

// ---- destruction

void Scene::QueueDestroy(Node* n) { pendingDestroy_.emplace_back(n); }

// Tears a subtree down in a fixed order: disable notices, OnDestroy, the onNodeDestroyed hooks,
// then the detach. The callbacks thus still find the whole subtree linked and alive.
void Scene::DeleteNode(Node* n) {
    // The root has no parent, so it can't be deleted this way.
    if (!n->parent_) return;
    if (n->ActiveInHierarchy()) n->NotifyEnable(false);
    // The nodes are listed before any callback runs, so the two loops below don't walk child lists
    // that a callback might change.
    std::vector<Node*> subtree;
    n->Visit([&](Node& x) { subtree.push_back(&x); });
    // Components are reached by index, with the size read again each time, so the loop survives an
    // OnDestroy that adds a component. Those that never awoke get no OnDestroy.
    for (Node* x : subtree)
        for (size_t i = 0; i < x->components_.size(); ++i)
            if (x->components_[i]->awoken_) x->components_[i]->OnDestroy();
    for (Node* x : subtree)
        for (auto& fn : onNodeDestroyed) fn(x);
    // The detached tree is held by this local and freed when the function returns, after the last
    // hook.
    auto self = n->Detach();
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more; a bounded number of passes keeps a cycle from hanging the frame.
    for (int pass = 0; pass < 8 && !pendingDestroy_.empty(); ++pass) {
        std::vector<NodeRef> batch;
        // Swapping leaves the queue empty, so requests made by callbacks go to the next pass. What
        // is left after the eighth pass waits for the next flush.
        batch.swap(pendingDestroy_);
        // A node queued twice, or lying below one deleted earlier in the batch, gives a null ref
        // here and is skipped.
        for (auto& ref : batch)
            if (Node* n = ref.get()) DeleteNode(n);
    }
}

void Scene::Clear() {
    while (!root_->children_.empty()) DeleteNode(root_->children_.back().get());
    // Whatever was queued lay in the tree that is now gone, and requests made by the last
    // callbacks are dropped with it.
    pendingDestroy_.clear();
}

// ---- update phases

void Scene::JoinUpdates(Component* c) {
    if (c->dueSlot_ != Component::kNotDue || c->Idle()) return;
    c->dueSlot_ = static_cast<uint32_t>(updates_.size());
    updates_.push_back(c);
}

void Scene::LeaveUpdates(Component* c) {
    if (c->dueSlot_ == Component::kNotDue) return;
    updates_[c->dueSlot_] = nullptr;
    c->dueSlot_ = Component::kNotDue;
}

namespace {

int Depth(const Node* n) {
    int d = 0;
    for (; n->parent(); n = n->parent()) ++d;
    return d;
}

// Whether a walk of the tree meets a's node before b's (a node before its children): the two are
// lifted to their nearest common ancestor, whose children then tell.
bool MeetsFirst(const Node* a, const Node* b) {
    int da = Depth(a), db = Depth(b);
    for (; da > db; --da) {
        a = a->parent();
        if (a == b) return false;  // b is above a
    }
    for (; db > da; --db) {
        b = b->parent();
        if (b == a) return true;
    }
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    if (!a->parent()) return false;  // two trees: no order
    for (auto& child : a->parent()->children()) {
        if (child.get() == a) return true;
        if (child.get() == b) return false;
    }
    return false;
}

// Update order: execution order, then the tree, then the order on the node.
bool RunsBefore(const Component* a, const Component* b) {
    const int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
    if (oa != ob) return oa < ob;
    if (a->node() != b->node()) return MeetsFirst(a->node(), b->node());
    for (auto& c : a->node()->components()) {
        if (c.get() == a) return true;
        if (c.get() == b) return false;
    }
    return false;
}

}  // namespace

void Scene::CollectDue() {
    // Compacted in place, dropping the gaps and the components found idle since the last phase.
    size_t kept = 0, inPlace = 0;
    for (size_t i = 0; i < updates_.size(); ++i) {
        Component* c = updates_[i];
        if (!c) continue;
        if (c->Idle()) {
            c->dueSlot_ = Component::kNotDue;
            continue;
        }
        if (i < updatesInPlace_) ++inPlace;
        updates_[kept++] = c;
    }
    updates_.resize(kept);
    if (updatesReordered_) {
        std::sort(updates_.begin(), updates_.end(), RunsBefore);
        updatesReordered_ = false;
    } else if (inPlace < kept) {
        // Each newcomer goes into place by a binary search; the few that join a frame cost a few
        // comparisons each where a sort of the whole list cost a walk up the tree per comparison.
        for (size_t i = inPlace; i < kept; ++i) {
            const auto end = updates_.begin() + static_cast<ptrdiff_t>(i);
            const auto at = std::upper_bound(updates_.begin(), end, updates_[i], RunsBefore);
            std::rotate(at, end, end + 1);
        }
    }
    updatesInPlace_ = kept;
    for (size_t i = 0; i < kept; ++i) updates_[i]->dueSlot_ = static_cast<uint32_t>(i);
    due_.assign(updates_.begin(), updates_.end());
}

void Scene::RunUpdate() {
    CollectDue();
    for (Component* c : due_) {
        if (!c->IsActiveAndEnabled() || c->node()->IsDestroyed() || !c->awoken_) continue;
        if (!c->started_) {
            c->started_ = true;
            c->Start();
            if (!c->IsActiveAndEnabled()) continue;
        }
        c->Update();
    }
}

void Scene::RunLateUpdate() {
    CollectDue();
    for (Component* c : due_)
        if (c->started_ && c->IsActiveAndEnabled() && !c->node()->IsDestroyed()) c->LateUpdate();
}

// ---- 2D ray cast

std::vector<BoxCollider2D*> Scene::RaycastAll2D(Vec2 p) const {
    struct Hit {
        BoxCollider2D* c;
        float z;
        size_t index;
    };
    std::vector<Hit> hits;
    size_t index = 0;
    // A node's first collider tells whether it has any (the answer is kept on the node), so only
    // the few nodes with colliders look through their components.
    const auto visit = [&](const auto& self, const Node& n) -> void {
        if (!n.activeSelf()) return;
        ++index;
        if (n.GetComponent<BoxCollider2D>())
            for (auto& c : n.components())
                if (auto* box = dynamic_cast<BoxCollider2D*>(c.get());
                    box && box->enabled() && box->ContainsWorld(p))
                    hits.push_back({box, n.position().z, index});
        for (auto& ch : n.children()) self(self, *ch);
    };
    visit(visit, *root_);
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.z != b.z) return a.z < b.z;
        return a.index > b.index;
    });
    std::vector<BoxCollider2D*> out;
    for (auto& h : hits) out.push_back(h.c);
    return out;
}

BoxCollider2D* Scene::Raycast2D(Vec2 p) const {
    auto all = RaycastAll2D(p);
    return all.empty() ? nullptr : all.front();
}

// ---- canvases

void Scene::CollectCanvases(std::vector<CanvasEntry>& out) const {
    size_t index = 0;
    root_->Visit(
        [&](Node& n) {
            ++index;
            if (auto* c = n.GetComponent<Canvas>(); c && c->enabled() && (c->IsRoot() || c->overrideSorting))
                out.push_back({c, c->EffectiveOrder(), index});
        },
        false);
    // Indices are unique, so a plain sort is stable (and needs no buffer).
    std::sort(out.begin(), out.end(), [](const CanvasEntry& a, const CanvasEntry& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.index < b.index;
    });
}

namespace {
// The screen-aligned box around a local rectangle mapped by m.
Rect BoxAround(const Affine& m, const Rect& r) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i picks the left or right edge and bit 1 the lower or upper one, so the four
        // values cover the four corners. All are needed because a rotation can make any of them
        // the extreme: a 100x50 rectangle turned by 90 degrees gives a 50x100 box.
        const Vec3 p = m.Apply({r.x + ((i & 1) ? r.w : 0), r.y + ((i & 2) ? r.h : 0), 0});
        if (i == 0 || p.x < x0) x0 = p.x;
        if (i == 0 || p.x > x1) x1 = p.x;
        if (i == 0 || p.y < y0) y0 = p.y;
        if (i == 0 || p.y > y1) y1 = p.y;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect ScreenBox(const Node& n, const Affine& view) {
    return BoxAround(view * n.WorldMatrix(), n.rect()->LocalRect());
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that don't meet give a size of 0, not a negative one. For x spans 0 to 10 and 20
    // to 25, x0 is 20 and x1 is 10, so the width becomes 0.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// True when the item's screen box misses the clip (or the clip is empty).
bool ClippedAway(const Scene::Clip& clip, const DrawItem& d) {
    if (!clip.on) return false;
    if (clip.rect.w <= 0 || clip.rect.h <= 0) return true;
    const Rect b = BoxAround(d.toScreen, d.local);
    const Rect& c = clip.rect;
    // Touching edges count as a miss: an item that ends at x 100 shows nothing in a clip that
    // starts at 100.
    return b.x + b.w <= c.x || b.x >= c.x + c.w || b.y + b.h <= c.y || b.y >= c.y + c.h;
}
}  // namespace

// The clip is passed by value, so a mask narrows it for its own subtree and leaves the siblings'
// clip as it was.
void Scene::ForEachInCanvas(const Node& n, const Canvas* canvas, const Affine& view, Clip clip,
                            const std::function<void(const Node&, const Clip&)>& fn) const {
    if (!n.activeSelf()) return;
    // A nested canvas with its own sorting is walked from its own CollectCanvases entry. The test
    // against `canvas` lets the walk's starting node through.
    if (auto* c = n.GetComponent<Canvas>(); c && c != canvas && c->enabled() && c->overrideSorting) return;
    if (auto* mask = n.GetComponent<RectMask2D>(); mask && mask->enabled() && n.rect()) {
        const Rect box = ScreenBox(n, view);
        // Nested masks can only shrink the clip: x from 0 to 100 met by a mask from 50 to 200
        // leaves 50 to 100. The mask's own node is clipped too, as fn gets the new clip.
        clip.rect = clip.on ? Intersect(clip.rect, box) : box;
        clip.on = true;
    }
    fn(n, clip);
    if (clip.on && (clip.rect.w <= 0 || clip.rect.h <= 0)) return;
    for (auto& ch : n.children()) ForEachInCanvas(*ch, canvas, view, clip, fn);
}

namespace {
// Used for drawing, hit tests and ScreenToLocal alike, so all three map the interface through the
// same camera.
const Camera* CanvasCamera(const Scene& s) {
    const Camera* c = s.InterfaceCamera();
    return c ? c : s.MainCamera();
}

// One group with blocksRaycasts off anywhere above the node is enough; a group further down can't
// turn touches back on.
bool BlocksRaycasts(const Node& n) {
    for (const Node* p = &n; p; p = p->parent())
        if (auto* g = p->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return false;
    return true;
}

// Alphas multiply all the way to the root: a group at 0.5 inside another at 0.5 gives 0.25.
float GroupAlpha(const Node& n) {
    float a = 1;
    for (const Node* p = &n; p; p = p->parent())
        if (auto* g = p->GetComponent<CanvasGroup>()) a *= g->alpha;
    return a;
}

template <class T>
PointerHandler* HandlerOn(Node* hit, bool click, Node** owner) {
    // The nearest node upwards with a willing, active handler wins, and `owner` tells which it
    // was. With a button inside a scrolling list, a click stops at the button while a drag climbs
    // on to the list. A null hit gives a null handler and owner.
    for (Node* n = hit; n; n = n->parent())
        for (auto& c : n->components()) {
            auto* h = dynamic_cast<PointerHandler*>(c.get());
            if (!h || !c->IsActiveAndEnabled()) continue;
            if (click ? h->WantsClick() : h->WantsDrag()) {
                *owner = n;
                return h;
            }
        }
    *owner = nullptr;
    return nullptr;
}
}  // namespace

Node* Scene::RaycastUI(Vec2 screenPoint) const {
    const Camera* cam = CanvasCamera(*this);
    if (!cam) return nullptr;
    const Vec3 world = cam->ScreenToWorld(screenPoint);
    const Affine view = cam->WorldToScreenMatrix();
    auto& canvases = raycastCanvases_;
    canvases.clear();
    CollectCanvases(canvases);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        // One reference captured: the visitor then fits in the std::function without allocating.
        struct Probe {
            Vec2 point;
            Vec3 world;
            const Node* top;
        } probe{screenPoint, world, nullptr};
        ForEachInCanvas(*it->canvas->node(), it->canvas, view, {}, [&probe](const Node& n, const Clip& clip) {
            if (!n.rect()) return;
            if (clip.on && !clip.rect.Contains(probe.point)) return;
            bool target = false;
            if (auto* img = n.GetComponent<Image>(); img && img->enabled() && img->raycastTarget)
                target = true;
            if (auto* txt = n.GetComponent<Text>(); txt && txt->enabled() && txt->raycastTarget)
                target = true;
            if (!target || !BlocksRaycasts(n)) return;
            const Vec3 local = n.InverseTransformPoint(probe.world);
            if (n.rect()->LocalRect().Contains(local.xy())) probe.top = &n;
        });
        if (probe.top) return const_cast<Node*>(probe.top);
    }
    return nullptr;
}

// Runs the press, drag and release steps in that order, then the hover. Handlers are looked up
// again from the remembered nodes at each step, because an earlier callback may have disabled or
// removed one.
void Scene::DispatchPointer(const Input& input) {
    const Vec2 pos = input.PointerPosition();
    PointerEventData ev;
    ev.position = pos;
    ev.pressPosition = pressPos_;
    if (input.PointerDown()) {
        Node* hit = RaycastUI(pos);
        Node* owner = nullptr;
        HandlerOn<void>(hit, true, &owner);
        // Press and drag owners are found separately and may be different nodes, such as a button
        // and the list it lies in.
        pressNode_ = NodeRef(owner);
        HandlerOn<void>(hit, false, &owner);
        dragNode_ = NodeRef(owner);
        dragging_ = false;
        pressPos_ = lastPos_ = pos;
        ev.pressPosition = pos;
        ev.target = hit;
        Node* o = nullptr;
        if (auto* h = HandlerOn<void>(pressNode_.get(), true, &o)) h->OnPointerDown(ev);
    }
    // The release frame is included, so movement that arrives together with the release still
    // reaches OnDrag before OnEndDrag.
    if ((input.PointerHeld() || input.PointerUp()) && !input.PointerDown() && dragNode_) {
        // The distance scales with the screen height: 10 pixels at 1920, 12.5 at 2400.
        const float threshold = 10.0f * static_cast<float>(screen.height) / 1920.0f;
        Node* o = nullptr;
        if (!dragging_ && Length(pos - pressPos_) > threshold) {
            if (auto* h = HandlerOn<void>(dragNode_.get(), false, &o)) {
                dragging_ = true;
                ev.delta = pos - lastPos_;
                h->OnBeginDrag(ev);
                // When the drag belongs to another node, the pressed one is released and
                // forgotten, so letting go over it later makes no click. When one node takes both,
                // its press stays and a click can still follow the drag.
                if (pressNode_ && pressNode_.get() != dragNode_.get()) {
                    if (auto* p = HandlerOn<void>(pressNode_.get(), true, &o)) p->OnPointerUp(ev);
                    pressNode_ = NodeRef();
                }
            }
        }
        // OnDrag can follow OnBeginDrag in the same frame with the same delta. A pointer that
        // rests sends nothing.
        if (dragging_ && !(pos == lastPos_)) {
            ev.delta = pos - lastPos_;
            if (auto* h = HandlerOn<void>(dragNode_.get(), false, &o)) h->OnDrag(ev);
        }
    }
    // Updated only after the drag step, which needs the previous frame's position for its delta.
    lastPos_ = pos;
    if (input.PointerUp()) {
        Node* o = nullptr;
        if (Node* press = pressNode_.get()) {
            if (auto* h = HandlerOn<void>(press, true, &o)) {
                h->OnPointerUp(ev);
                Node* up = RaycastUI(pos);
                // OnPointerUp is sent wherever the pointer is let go, but a click needs the
                // release to hit the pressed node or something below it.
                if (up && (up == press || up->IsChildOf(press))) h->OnPointerClick(ev);
            }
        }
        if (dragging_)
            if (auto* h = HandlerOn<void>(dragNode_.get(), false, &o)) h->OnEndDrag(ev);
        pressNode_ = dragNode_ = NodeRef();
        dragging_ = false;
    }
    UpdateHover(input, ev);
}

void Scene::UpdateHover(const Input& input, const PointerEventData& ev) {
    Node* owner = nullptr;
    PointerHandler* handler = nullptr;
    if (input.PointerHovering()) handler = HandlerOn<void>(RaycastUI(input.HoverPosition()), true, &owner);
    Node* old = hoverNode_.get();
    // Covers both a mouse resting on the same element and nothing hovered before or now.
    if (owner == old) return;
    PointerEventData e = ev;
    if (old) {
        e.target = old;
        // The stored handler is used only while its node is alive: `old` is null after the node's
        // deletion.
        hoverHandler_->OnPointerExit(e);
    }
    // Stored before the enter call, so HoveredNode() already names the new element inside
    // OnPointerEnter, while in OnPointerExit it still names the old one.
    hoverNode_ = NodeRef(owner);
    hoverHandler_ = handler;
    if (handler) {
        e.target = owner;
        handler->OnPointerEnter(e);
    }
}

Vec2 Scene::ScreenToLocal(const Node& n, Vec2 screenPoint) const {
    const Camera* cam = CanvasCamera(*this);
    if (!cam) return screenPoint;
    return n.InverseTransformPoint(cam->ScreenToWorld(screenPoint)).xy();
}

// ---- drawing

void Scene::CollectWorld(const Node& n, const Affine& view) const {
    if (!n.activeSelf() || n.GetComponent<Canvas>()) return;
    auto add = [&](const DrawItem& d, int order, SortingLayer layer) {
        worldItems_.push_back({d, order, layer, worldItems_.size()});
    };
    for (auto& c : n.components()) {
        if (!c->enabled()) continue;
        if (auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) {
            const SpriteAsset* a = s->sprite.get();
            if (!a || s->color.a <= 0) continue;
            DrawItem d;
            d.kind = DrawItem::Kind::Sprite;
            d.sprite = a;
            const Vec2 size = s->DrawSize();
            d.local = {-s->pivot.x * size.x, -s->pivot.y * size.y, size.x, size.y};
            d.toScreen = view * n.WorldMatrix();
            d.color = s->color;
            d.flipX = s->flipX;
            d.flipY = s->flipY;
            d.node = &n;
            add(d, s->sortingOrder, s->sortingLayer);
        } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c.get())) {
            const Affine base = view * n.WorldMatrix();
            for (auto& p : ps->Particles()) {
                const float k = p.life > 0 ? p.age / p.life : 1;
                const float size = Lerp(ps->startSize, ps->endSize, k);
                DrawItem d;
                d.sprite = ps->sprite.get();
                d.kind = d.sprite ? DrawItem::Kind::Sprite : DrawItem::Kind::Rect;
                d.local = {-size / 2, -size / 2, size, size};
                d.toScreen = base * Affine::Trs(Vec3(p.position, 0), p.rotation, Vec3::One());
                d.color = Lerp(ps->startColor, ps->endColor, k);
                d.node = &n;
                if (d.color.a > 0 && size > 0) add(d, ps->sortingOrder, ps->sortingLayer);
            }
        } else if (auto* t = dynamic_cast<const Text*>(c.get())) {
            if (t->text.empty()) continue;
            DrawItem d;
            d.kind = DrawItem::Kind::Text;
            d.text = t;
            d.textScale = 0.01f;
            d.local = {0, 0, 0, 0};
            d.toScreen = view * n.WorldMatrix();
            d.color = t->color;
            d.node = &n;
            add(d, t->sortingOrder, SortingLayer::Default);
        }
    }
    for (auto& ch : n.children()) CollectWorld(*ch, view);
}

void Scene::CollectDrawList(std::vector<DrawItem>& out) const {
    out.clear();
    auto& world = worldItems_;
    world.clear();
    if (const Camera* main = MainCamera()) {
        CollectWorld(*root_, main->WorldToScreenMatrix());
        // The walk's place breaks ties, so a plain sort is stable (and needs no buffer).
        std::sort(world.begin(), world.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            return a.order != b.order ? a.order < b.order : a.seq < b.seq;
        });
    }
    // The default layer, then the interface, then the effects layer over it.
    auto firstEffect = std::find_if(world.begin(), world.end(),
                                    [](const WorldItem& w) { return w.layer == SortingLayer::Effects; });
    for (auto it = world.begin(); it != firstEffect; ++it) out.push_back(it->item);
    CollectInterfaceDrawList(out);
    for (auto it = firstEffect; it != world.end(); ++it) out.push_back(it->item);
}

void Scene::CollectInterfaceDrawList(std::vector<DrawItem>& out) const {
    const Camera* ui = CanvasCamera(*this);
    if (!ui) return;
    const Affine view = ui->WorldToScreenMatrix();
    auto& canvases = drawCanvases_;
    canvases.clear();
    CollectCanvases(canvases);
    auto push = [&](DrawItem& d, const Clip& clip) {
        if (d.color.a <= 0 || ClippedAway(clip, d)) return;
        d.clipped = clip.on;
        d.clip = clip.rect;
        out.push_back(d);
    };
    for (auto& entry : canvases) {
        ForEachInCanvas(*entry.canvas->node(), entry.canvas, view, {}, [&](const Node& n, const Clip& clip) {
            if (!n.rect()) return;
            const float alpha = GroupAlpha(n);
            if (alpha <= 0) return;
            if (auto* img = n.GetComponent<Image>(); img && img->enabled()) {
                DrawItem d;
                d.sprite = img->sprite.get();
                d.kind = d.sprite ? DrawItem::Kind::Sprite : DrawItem::Kind::Rect;
                if (!img->sprite.empty() && !d.sprite) return;  // missing picture: draw nothing
                d.local = n.rect()->LocalRect();
                if (d.sprite && img->preserveAspect && d.sprite->width > 0 && d.sprite->height > 0) {
                    const float k = std::min(d.local.w / d.sprite->width, d.local.h / d.sprite->height);
                    const float w = d.sprite->width * k, h = d.sprite->height * k;
                    d.local = {d.local.x + (d.local.w - w) / 2, d.local.y + (d.local.h - h) / 2, w, h};
                }
                d.toScreen = view * n.WorldMatrix();
                d.color = img->color;
                d.color.a *= alpha;
                d.node = &n;
                push(d, clip);
            }
            if (auto* t = n.GetComponent<Text>(); t && t->enabled() && !t->text.empty()) {
                DrawItem d;
                d.kind = DrawItem::Kind::Text;
                d.text = t;
                d.textScale = 1;
                d.local = n.rect()->LocalRect();
                d.toScreen = view * n.WorldMatrix();
                d.color = t->color;
                d.color.a *= alpha;
                d.node = &n;
                push(d, clip);
            }
        });
    }
}

}  // namespace qd
