// The scene: the root of every live node, the screen, the per-frame component phases, the 2D ray
// cast, the interface hit test and pointer dispatch, and the draw list the backends render.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/node.h"

namespace qd {

class Input;
struct SpriteAsset;

struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    bool operator==(const ScreenInfo&) const = default;
};

// One thing to draw, already mapped to screen pixels. `toScreen` maps the item's local rectangle
// [-pivot*size, (1-pivot)*size] (y up) to pixels (y down).
struct DrawItem {
    enum class Kind { Sprite, Rect, Text };
    Kind kind = Kind::Sprite;
    const SpriteAsset* sprite = nullptr;
    Affine toScreen;
    Rect local;  // in the item's local units, y up
    Color color;
    bool flipX = false, flipY = false;
    const Text* text = nullptr;
    float textScale = 1;  // local units per font pixel
    const Node* node = nullptr;
    // Screen pixels (origin top left) outside which nothing of the item may show, when `clipped`:
    // the intersection of the rectangles of every RectMask2D above it. Items wholly outside are
    // left out of the list. A backend without a picture ignores it.
    bool clipped = false;
    Rect clip;
};

class Scene {
public:
    // A clip on the way down the interface tree.
    struct Clip {
        bool on = false;
        Rect rect;  // screen pixels
    };

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Every live node lies below this invisible root.
    Node& root() { return *root_; }
    const Node& root() const { return *root_; }
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Adds a tree under `parent` (the root when null) and runs its lifecycle.
    Node* Adopt(std::unique_ptr<Node> tree, Node* parent = nullptr);
    // A top-level node by name, or a path from the root ("UI Root/Canvas").
    Node* Find(std::string_view path) const { return root_->Find(path); }

    ScreenInfo screen;
    // Sets the screen; when its size changed, every component hears OnScreenResized.
    void SetScreen(ScreenInfo size);
    Camera* MainCamera() const;
    Camera* InterfaceCamera() const;

    // Destroys every node now (OnDisable, OnDestroy); used when the engine shuts down.
    void Clear();
    // Nodes whose destruction was asked for are removed here, at the end of the frame.
    void FlushDestroyed();
    // Called for each node just before it is deleted (tweens and tasks let go of it).
    std::vector<std::function<void(Node*)>> onNodeDestroyed;

    // ---- per-frame phases
    void RunUpdate();
    void RunLateUpdate();

    // ---- 2D physics: colliders containing the world point. The top hit is the one nearest the
    // camera (lowest world z); on equal z the one later in the hierarchy, as it is drawn later.
    BoxCollider2D* Raycast2D(Vec2 worldPoint) const;
    std::vector<BoxCollider2D*> RaycastAll2D(Vec2 worldPoint) const;

    // ---- interface: the topmost interface element that takes touches at a screen point
    // (an active Image or Text with raycastTarget, not under a CanvasGroup that lets touches
    // through, not clipped away there by a RectMask2D), walking canvases from the highest sorting
    // order down.
    Node* RaycastUI(Vec2 screenPoint) const;
    bool IsPointerOverUI(Vec2 screenPoint) const { return RaycastUI(screenPoint) != nullptr; }
    // Feeds this frame's pointer state to the interface elements (press, click, drag), and while
    // a mouse hovers, moves the hover between the elements that want clicks: exit on the old one
    // before enter on the new one. When the hover ends (the mouse left, a touch came) the hovered
    // element gets its exit; a hovered element that is destroyed gets none.
    void DispatchPointer(const Input& input);
    // The element under the hovering mouse that took the last enter, or null.
    Node* HoveredNode() const { return hoverNode_.get(); }
    // A screen point in the local space of an interface node (through the interface camera, or
    // the main camera when there is none).
    Vec2 ScreenToLocal(const Node& n, Vec2 screenPoint) const;
    // The root canvas's rectangle size in canvas units.
    Vec2 RootCanvasSize(const Canvas& rootCanvas) const;

    // ---- drawing: world sprites and texts of the default sorting layer by sortingOrder through
    // the main camera, then the canvases by sorting order through the interface camera, then the
    // world sprites of the effects layer by sortingOrder, over every window.
    void CollectDrawList(std::vector<DrawItem>& out) const;

private:
    void CollectInterfaceDrawList(std::vector<DrawItem>& out) const;
    struct CanvasEntry {
        const Canvas* canvas;
        int order;
        size_t index;
    };
    void CollectCanvases(std::vector<CanvasEntry>& out) const;
    // The draw list's world part, walked into worldItems_; the lists are kept between frames so
    // that drawing a settled scene allocates nothing.
    struct WorldItem {
        DrawItem item;
        int order;
        SortingLayer layer;
        size_t seq;  // place in the walk: equal orders keep it
    };
    void CollectWorld(const Node& n, const Affine& view) const;
    mutable std::vector<WorldItem> worldItems_;
    mutable std::vector<CanvasEntry> drawCanvases_, raycastCanvases_;
    // Visits the active nodes drawn by `canvas` with the clip that applies to each; below a mask
    // whose clip is empty nothing is visited.
    void ForEachInCanvas(const Node& n, const Canvas* canvas, const Affine& view, Clip clip,
                         const std::function<void(const Node&, const Clip&)>& fn) const;

    friend class Camera;
    friend class Component;
    // The update list: every enabled component of the active hierarchy that may still do
    // something in Update or LateUpdate (so not one known to be idle), kept as components join
    // and leave: by execution order, then in the order a walk of the tree meets them. Newcomers
    // wait at the end until the next phase puts them in place; removed entries are null until then.
    void JoinUpdates(Component* c);
    void LeaveUpdates(Component* c);
    void ReorderUpdates() { updatesReordered_ = true; }
    // The list as of the start of a phase, in order, into due_ (kept between frames so a frame
    // allocates nothing once the scene has settled).
    void CollectDue();
    std::vector<Component*> updates_;
    size_t updatesInPlace_ = 0;      // the leading entries that are in order
    bool updatesReordered_ = false;  // a sibling index changed: the whole list is out of order
    std::vector<Component*> due_;
    std::vector<Camera*> cameras_;  // enabled cameras, in the order they were enabled
    std::unique_ptr<Node> root_;
    std::vector<NodeRef> pendingDestroy_;
    // pointer dispatch state
    NodeRef pressNode_, dragNode_, hoverNode_;
    PointerHandler* hoverHandler_ = nullptr;  // lives as long as hoverNode_
    bool dragging_ = false;
    Vec2 pressPos_, lastPos_;
    void UpdateHover(const Input& input, const PointerEventData& ev);
    friend class Node;
    void QueueDestroy(Node* n);
    void DeleteNode(Node* n);
};

}  // namespace qd
