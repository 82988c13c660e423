// A horizontal list of equal-width items that the finger drags, that coasts and snaps page-wise,
// and that makes its items on demand from a template and lends them to its owner to fill.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/node.h"

namespace qd {

// The node of this component is the viewport: give it a RectTransform, a RectMask2D (so items
// outside it neither draw nor take touches) and an Image with raycastTarget (it may be fully
// transparent) so a drag can start between items. Below it:
//   "Content"   made when missing; the items are placed in it, its x is the content offset;
//               whatever else it holds when the view wakes is taken as spare items;
//   a template  the node at `templatePath` (default "Template"), kept inactive and never shown.
//
// Geometry, in the viewport's local units: item i spans [i w, (i + 1) w] of the content, w the
// item width (the viewport's width when `itemWidth` is 0). The content offset is the x of the
// content's left edge from the viewport's left edge: 0 shows item 0 first, -k w puts item k at
// the left edge. The offset stays within [min(0, viewport width - count w), 0]. Items get x
// anchors at the content's left, width w and their x; their y layout is the template's.
//
// Items: an item is shown while it overlaps the viewport. To show item i the view takes an item
// from its pool (or copies the template, firstUse true), activates it and calls
// onGetItemByIndex(i, item, firstUse); the owner fills it and returns true, or returns false
// to refuse it (the item goes back to the pool and i is not asked again until the count is set
// or the shown items are refreshed). With no onGetItemByIndex items show as copied. An item that
// leaves the viewport is deactivated and pooled. Nothing is shown before the first update,
// SetItemCount, RefreshShownItems or JumpTo, so an owner may set its callbacks after Awake.
//
// Motion, on real time (a paused game still scrolls): a drag moves the content with the finger;
// its speed is measured over the last 0.1 s of drag. On release the owner's onEndDrag runs
// first, with Velocity() the release speed; if it called SnapTo, JumpTo or StopMotion, that is
// the decision. Otherwise a release slower than `snapSpeedThreshold` snaps to the nearest item,
// a faster one coasts (its speed falling by `decelerationRate` per second) and snaps to the
// nearest item once slower than the threshold. A new drag stops any motion.
//
// The nearest item is the one under the viewport's centre. onNearestChanged(i) runs once for
// each change of it, from the update in which it changed (or from within JumpTo / SetItemCount);
// the first report comes as soon as there is an item, so an owner always hears the start.
class PageListView : public Component, public PointerHandler {
public:
    PageListView() = default;
    const char* TypeName() const override { return "PageListView"; }
    void Load(const nlohmann::json& f) override;
    // Settings only: callbacks, items and motion are not copied.
    std::unique_ptr<Component> Clone() const override;

    float itemWidth = 0;               // canvas units; 0: the viewport's width
    float snapSpeedThreshold = 300;    // canvas units per second
    float decelerationRate = 0.135f;   // the share of coasting speed left after one second
    float snapDuration = 0.3f;         // real seconds, eased out
    std::string templatePath = "Template";

    std::function<bool(int index, Node& item, bool firstUse)> onGetItemByIndex;
    std::function<void(int index)> onNearestChanged;
    std::function<void(const PointerEventData&)> onBeginDrag, onDrag, onEndDrag;

    // Sets the number of items (negative counts as 0); items past it go back to the pool, the
    // offset is kept within the new bounds, and every shown item is asked for again, now.
    void SetItemCount(int count);
    int ItemCount() const { return count_; }
    // Asks the owner again for every shown item (firstUse false), and for refused ones too.
    void RefreshShownItems();
    // The shown item of index i, or null when it is not shown (out of view or refused).
    Node* ShownItem(int index) const;
    int ShownCount() const { return static_cast<int>(shown_.size()); }
    // Items made from the template so far (shown or pooled).
    int CreatedCount() const { return created_; }

    float ItemWidth() const;
    float ViewportWidth() const;
    float ContentOffset() const { return offset_; }
    // Moves the content (kept within bounds) and stops any motion.
    void SetContentOffset(float offset);
    // The x of item i's left edge from the viewport's left edge (negative: it starts left of it).
    float ItemLeftInViewport(int index) const { return offset_ + static_cast<float>(index) * ItemWidth(); }
    // Content speed in canvas units per real second, positive to the right.
    float Velocity() const { return velocity_; }
    // -1 while there are no items.
    int NearestItemIndex() const;

    // Animated move that centres item `index` (clamped to the items), over snapDuration.
    void SnapTo(int index);
    // The same move finished at once: offset, items and the nearest report are up to date on return.
    void JumpTo(int index);
    // Ends a running snap at its target now; nothing when none runs.
    void FinishSnap();
    // Stops snapping and coasting where the content is.
    void StopMotion();
    bool IsDragging() const { return dragging_; }
    bool IsSnapping() const { return snapping_; }
    // The item a running snap heads for, else -1.
    int SnapTarget() const { return snapping_ ? snapIndex_ : -1; }

    void Awake() override;
    void Update() override;

    bool WantsDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

private:
    struct Shown {
        int index;
        NodeRef node;
    };
    float MinOffset() const;
    float Clamp(float offset) const;
    float OffsetFor(int index) const;
    void Decided();
    // The owner's answer for an item; with no owner every item is shown as copied.
    bool Fill(int index, Node& item, bool firstUse);
    // Places the content, shows and pools items, reports the nearest item.
    void Refresh();
    void Place(Node& item, int index) const;
    void Pool(Node& item);
    void Sample();
    float SampledVelocity() const;
    static double Now();

    NodeRef content_, template_;
    std::vector<Shown> shown_;
    std::vector<NodeRef> pool_;
    std::vector<int> refused_;
    int count_ = 0, created_ = 0, reported_ = -1;
    float offset_ = 0, velocity_ = 0;
    bool dragging_ = false, coasting_ = false, snapping_ = false;
    bool deciding_ = false, decided_ = false, refreshing_ = false;
    // The running snap.
    int snapIndex_ = 0;
    float snapFrom_ = 0, snapTo_ = 0;
    double snapElapsed_ = 0;
    // The drag's recent (time, offset) samples, a ring.
    struct DragSample {
        double t;
        float offset;
    };
    std::array<DragSample, 32> samples_{};
    size_t sampleCount_ = 0, sampleNext_ = 0;
};

}  // namespace qd
