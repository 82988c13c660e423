/*
 * A horizontal list that keeps nodes just for the items overlapping its viewport and comes to rest
 * on an item. The scroll position is offset_: 0 shows the start, and it falls below 0 as the
 * content moves left. Drags, coasting and snaps change it, and Refresh() then moves the content,
 * pools the items that left and fills the ones that entered through onGetItemByIndex. A released
 * drag snaps when slow, or coasts first when fast, unless the onEndDrag handler chooses the
 * motion. Awake() must come first, as Refresh() does nothing without the content node.
 */
#include "framework/ui/page_list_view.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/easing.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"

namespace qd {

namespace {
constexpr double kVelocityWindow = 0.1;  // seconds of drag the release speed is measured over
constexpr float kEdge = 0.01f;           // canvas units: touching the viewport's edge is not showing
}  // namespace

void PageListView::Load(const nlohmann::json& f) {
    prefab::Read(f, "itemWidth", itemWidth);
    prefab::Read(f, "snapSpeedThreshold", snapSpeedThreshold);
    prefab::Read(f, "decelerationRate", decelerationRate);
    prefab::Read(f, "snapDuration", snapDuration);
    prefab::Read(f, "template", templatePath);
    int count = 0;
    prefab::Read(f, "itemCount", count);
    count_ = std::max(0, count);
}

// Copies the settings and the item count. Handlers, scroll position and node references are left
// out, so the copy needs its handlers set again and finds its nodes in Awake().
std::unique_ptr<Component> PageListView::Clone() const {
    auto v = std::make_unique<PageListView>();
    v->itemWidth = itemWidth;
    v->snapSpeedThreshold = snapSpeedThreshold;
    v->decelerationRate = decelerationRate;
    v->snapDuration = snapDuration;
    v->templatePath = templatePath;
    v->count_ = count_;
    return v;
}

double PageListView::Now() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->clock.realtime() : 0.0;
}

void PageListView::Awake() {
    Node* content = node()->Find("Content");
    if (!content) {
        content = node()->AddChild("Content");
        content->AddComponent<RectTransform>();
    } else if (!content->rect()) {
        content->AddComponent<RectTransform>();
    }
    RectTransform* r = content->rect();
    // Anchored to the left edge with the pivot there too, so offset_ can be used directly as the
    // content's x position.
    r->anchorMin = {0, 0};
    r->anchorMax = {0, 1};
    r->pivot = {0, 0.5f};
    content_ = content->Ref();
    Node* tpl = node()->Find(templatePath);
    if (!tpl) {
        log::Error("list view \"{}\": no item template at \"{}\"", node()->Path(), templatePath);
    } else {
        tpl->SetActive(false);
        template_ = tpl->Ref();
    }
    // A copy of a live list brings copies of its items along: they are ours to reuse, not to show.
    for (auto& ch : content->children()) {
        if (ch.get() == tpl) continue;
        Pool(*ch);
        ++created_;
    }
}

float PageListView::ViewportWidth() const { return node() && node()->rect() ? node()->rect()->Size().x : 0; }

float PageListView::ItemWidth() const { return itemWidth > 0 ? itemWidth : ViewportWidth(); }

// With a viewport of 300 and items of 100, five items give -200. Two items would give 100, which
// becomes 0, so a short list does not scroll.
float PageListView::MinOffset() const {
    return std::min(0.0f, ViewportWidth() - static_cast<float>(count_) * ItemWidth());
}

float PageListView::Clamp(float offset) const { return std::clamp(offset, MinOffset(), 0.0f); }

// Centres the item where the ends allow: in a viewport of 300 with five items of 100, index 2
// gives 150 - 250 = -100, while index 0 gives 100, clamped to 0.
float PageListView::OffsetFor(int index) const {
    return Clamp(ViewportWidth() / 2 - (static_cast<float>(index) + 0.5f) * ItemWidth());
}

int PageListView::NearestItemIndex() const {
    const float w = ItemWidth();
    if (count_ <= 0 || w <= 0) return -1;
    const float centre = ViewportWidth() / 2 - offset_;
    return std::clamp(static_cast<int>(std::floor(centre / w)), 0, count_ - 1);
}

Node* PageListView::ShownItem(int index) const {
    for (const Shown& s : shown_)
        if (s.index == index) return s.node.get();
    return nullptr;
}

void PageListView::SetItemCount(int count) {
    count_ = std::max(0, count);
    offset_ = Clamp(offset_);
    // A running snap keeps its start and elapsed time but gets a new target, since both its item
    // and the lower limit may have changed.
    if (snapping_) snapTo_ = OffsetFor(snapIndex_ = std::min(snapIndex_, std::max(0, count_ - 1)));
    for (size_t i = 0; i < shown_.size();) {
        Node* item = shown_[i].node.get();
        if (item && shown_[i].index < count_) {
            ++i;
            continue;
        }
        if (item) Pool(*item);
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    RefreshShownItems();
}

bool PageListView::Fill(int index, Node& item, bool firstUse) {
    return !onGetItemByIndex || onGetItemByIndex(index, item, firstUse);
}

void PageListView::RefreshShownItems() {
    // Refresh() does not ask again for a refused index. Clearing the list here gives those items
    // another chance.
    refused_.clear();
    for (size_t i = 0; i < shown_.size();) {
        Node* item = shown_[i].node.get();
        if (item && Fill(shown_[i].index, *item, false)) {
            ++i;
            continue;
        }
        if (item) {
            refused_.push_back(shown_[i].index);
            Pool(*item);
        }
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Refresh();
}

void PageListView::SetContentOffset(float offset) {
    StopMotion();
    offset_ = Clamp(offset);
    Refresh();
}

// Has an effect just while the onEndDrag handler runs: it tells OnEndDrag() that the handler has
// chosen the motion.
void PageListView::Decided() {
    if (deciding_) decided_ = true;
}

void PageListView::SnapTo(int index) {
    Decided();
    if (count_ <= 0) return;
    coasting_ = false;
    snapIndex_ = std::clamp(index, 0, count_ - 1);
    // Starting from the current offset lets a new snap replace a running one without a jump.
    // Update() does the moving.
    snapFrom_ = offset_;
    snapTo_ = OffsetFor(snapIndex_);
    snapElapsed_ = 0;
    snapping_ = true;
}

void PageListView::JumpTo(int index) {
    SnapTo(index);
    FinishSnap();
}

void PageListView::FinishSnap() {
    if (!snapping_) return;
    snapping_ = false;
    offset_ = snapTo_;
    velocity_ = 0;
    Refresh();
}

void PageListView::StopMotion() {
    Decided();
    snapping_ = coasting_ = false;
    velocity_ = 0;
}

// ---- drag

void PageListView::Sample() {
    samples_[sampleNext_] = {Now(), offset_};
    sampleNext_ = (sampleNext_ + 1) % samples_.size();
    sampleCount_ = std::min(sampleCount_ + 1, samples_.size());
}

float PageListView::SampledVelocity() const {
    if (sampleCount_ < 2) return 0;
    // sampleNext_ is the slot to be written next, so the latest sample lies one behind it. Adding
    // the size first keeps the index from going below zero.
    const DragSample& last = samples_[(sampleNext_ + samples_.size() - 1) % samples_.size()];
    // The oldest sample within the window, or the one just before it when the window holds only
    // the last: a finger that rests before letting go releases at speed 0 either way.
    const DragSample* base = nullptr;
    // Walks back to the first sample at least 0.1 s older than the last. For samples at 0.05, 0.12
    // and 0.20 it stops at 0.05; if the offset went from -10 to -40 in that time, the speed is -30
    // / 0.15 = -200 units per second.
    for (size_t k = 2; k <= sampleCount_; ++k) {
        const DragSample& s = samples_[(sampleNext_ + samples_.size() - k) % samples_.size()];
        base = &s;
        if (last.t - s.t >= kVelocityWindow) break;
    }
    const double dt = last.t - base->t;
    return dt > 1e-6 ? static_cast<float>((last.offset - base->offset) / dt) : 0.0f;
}

void PageListView::OnBeginDrag(const PointerEventData& e) {
    snapping_ = coasting_ = false;
    dragging_ = true;
    velocity_ = 0;
    // Empties the ring, so movement from an earlier drag cannot count towards this one's speed.
    sampleCount_ = sampleNext_ = 0;
    Sample();
    if (onBeginDrag) onBeginDrag(e);
}

void PageListView::OnDrag(const PointerEventData& e) {
    if (!dragging_) return;
    if (Scene* s = node()->scene()) {
        // Both pointer positions are converted to the list's own space, so the step is in the same
        // units as offset_.
        const float dx =
            s->ScreenToLocal(*node(), e.position).x - s->ScreenToLocal(*node(), e.position - e.delta).x;
        offset_ = Clamp(offset_ + dx);
    }
    if (onDrag) onDrag(e);
}

void PageListView::OnEndDrag(const PointerEventData& e) {
    if (!dragging_) return;
    dragging_ = false;
    // A sample at the moment of release brings the time up to date, so a pause before letting go
    // lowers the speed.
    Sample();
    velocity_ = SampledVelocity();
    deciding_ = true;
    decided_ = false;
    if (onEndDrag) onEndDrag(e);
    deciding_ = false;
    if (decided_) return;
    if (std::fabs(velocity_) < snapSpeedThreshold)
        SnapTo(NearestItemIndex());
    else
        coasting_ = true;
}

// ---- per frame

void PageListView::Update() {
    Engine* e = Engine::CurrentOrNull();
    const double dt = e ? e->clock.unscaledDeltaTime() : 0.0;
    if (dragging_) {
        // Sampling each frame, even when the pointer is still, lets the measured speed fall to 0
        // while the finger rests.
        Sample();
        velocity_ = SampledVelocity();
    } else if (coasting_) {
        const float before = offset_;
        offset_ = Clamp(offset_ + velocity_ * static_cast<float>(dt));
        // decelerationRate is the share of speed left after one second. At 0.25, half a second
        // leaves 0.25^0.5 = 0.5 of it, however many frames that took.
        velocity_ *= static_cast<float>(std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt));
        // An unchanged offset also ends the coasting, as when Clamp() holds the list at an end
        // while velocity_ is still high.
        if (offset_ == before || std::fabs(velocity_) < snapSpeedThreshold) SnapTo(NearestItemIndex());
    } else if (snapping_) {
        snapElapsed_ += dt;
        const float before = offset_;
        const float k = snapDuration > 0 ? static_cast<float>(snapElapsed_ / snapDuration) : 1.0f;
        if (k >= 1) {
            offset_ = snapTo_;
            snapping_ = false;
        } else {
            offset_ = Lerp(snapFrom_, snapTo_, Evaluate(Ease::OutCubic, k));
        }
        velocity_ = dt > 0 ? static_cast<float>((offset_ - before) / dt) : 0.0f;
        if (!snapping_) velocity_ = 0;
    }
    Refresh();
}

void PageListView::Place(Node& item, int index) const {
    RectTransform* r = item.rect();
    if (!r) return;
    const float w = ItemWidth();
    r->anchorMin.x = r->anchorMax.x = 0;
    r->sizeDelta.x = w;
    // The position is that of the pivot: index 2 at width 100 with pivot 0.5 gives 250, which puts
    // the item's left edge at 200.
    r->anchoredPosition.x = static_cast<float>(index) * w + r->pivot.x * w;
}

void PageListView::Pool(Node& item) {
    item.SetActive(false);
    pool_.push_back(item.Ref());
}

void PageListView::Refresh() {
    Node* content = content_.get();
    // Fill() runs a handler that may scroll the list. The nested Refresh() then returns at once,
    // and the next Update() shows the new offset.
    if (refreshing_ || !content) return;
    refreshing_ = true;
    const float w = ItemWidth();
    RectTransform* cr = content->rect();
    cr->sizeDelta = {static_cast<float>(count_) * w, 0};
    cr->anchoredPosition = {offset_, 0};

    // The items overlapping the viewport.
    int first = 0, last = -1;
    if (w > 0 && count_ > 0) {
        // With a viewport of 300, items of 100 and an offset of -100, this gives items 1 to 3. The
        // kEdge margin keeps rounding from adding item 0 or 4, which merely touch the edges.
        first = std::max(0, static_cast<int>(std::floor((-offset_ + kEdge) / w)));
        last = std::min(count_ - 1, static_cast<int>(std::ceil((ViewportWidth() - offset_ - kEdge) / w)) - 1);
    }
    // Items leaving the view are pooled before new ones are placed, so their nodes can be reused
    // in the same pass.
    for (size_t i = 0; i < shown_.size();) {
        Node* item = shown_[i].node.get();
        if (item && shown_[i].index >= first && shown_[i].index <= last) {
            Place(*item, shown_[i].index);  // the width follows the viewport's
            ++i;
            continue;
        }
        if (item) Pool(*item);
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (int index = first; index <= last; ++index) {
        if (ShownItem(index) || std::find(refused_.begin(), refused_.end(), index) != refused_.end())
            continue;
        Node* item = nullptr;
        bool firstUse = false;
        while (!pool_.empty() && !item) {
            item = pool_.back().get();
            pool_.pop_back();
        }
        if (!item) {
            Node* tpl = template_.get();
            // The pool is empty and nothing can be cloned, so no later index could be served
            // either.
            if (!tpl) break;
            item = content->AddChild(tpl->CloneTree());
            ++created_;
            firstUse = true;
        }
        Place(*item, index);
        item->SetActive(true);
        if (Fill(index, *item, firstUse)) {
            shown_.push_back({index, item->Ref()});
        } else {
            // Without this note, Refresh() would offer the same refused index to the handler every
            // frame.
            refused_.push_back(index);
            Pool(*item);
        }
    }
    refreshing_ = false;

    const int nearest = NearestItemIndex();
    if (nearest != reported_ && nearest >= 0) {
        // Stored before the handler runs, so a Refresh() caused by the handler does not report the
        // same index again.
        reported_ = nearest;
        if (onNearestChanged) onNearestChanged(nearest);
    } else if (nearest < 0) {
        // Forgets the last report when the list is empty, so a list filled again reports its
        // nearest item even if the index is the same.
        reported_ = -1;
    }
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::PageListView)
