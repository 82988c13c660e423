/*
 * Places a node's active rectangle children in a row or column and repeats the work only when an
 * input has changed. LayoutNow does the placing and ends with Remember, which stores a snapshot of
 * the inputs; LateUpdate asks Changed to compare that snapshot with the present state. Both
 * directions share one routine, switched by horizontal_, in coordinates where y points up. Load
 * reads the settings under key names and alignment words that depend on the direction.
 */
#include "engine/layout.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/components.h"
#include "engine/prefab.h"

namespace qd {

// The snapshot members are left out on purpose: they describe the source's children, and the copy
// has its own. Their defaults, with a seen size of (-1, -1), make the copy lay itself out. A new
// setting must be added to this list by hand.
LayoutGroup::LayoutGroup(const LayoutGroup& o)
    : Component(o),
      spacing(o.spacing),
      paddingLeft(o.paddingLeft),
      paddingRight(o.paddingRight),
      paddingTop(o.paddingTop),
      paddingBottom(o.paddingBottom),
      childAlignment(o.childAlignment),
      crossAlignment(o.crossAlignment),
      controlChildSize(o.controlChildSize),
      horizontal_(o.horizontal_) {}

namespace {
// "left"/"top" and the like to an alignment; anything else leaves it.
void ReadAlign(const nlohmann::json& f, const char* key, const char* start, const char* middle,
               const char* end, LayoutAlign& out) {
    std::string s;
    prefab::Read(f, key, s);
    if (s == start) out = LayoutAlign::Start;
    if (s == middle) out = LayoutAlign::Center;
    if (s == end) out = LayoutAlign::End;
}
}  // namespace

void LayoutGroup::Load(const nlohmann::json& f) {
    using prefab::Read;
    Read(f, "spacing", spacing);
    // The -1 stands for no common padding, and a negative one is ignored. The single sides are
    // read afterwards and so win: padding 10 with paddingLeft 4 gives 4 on the left and 10
    // elsewhere.
    float all = -1;
    Read(f, "padding", all);
    if (all >= 0) paddingLeft = paddingRight = paddingTop = paddingBottom = all;
    Read(f, "paddingLeft", paddingLeft);
    Read(f, "paddingRight", paddingRight);
    Read(f, "paddingTop", paddingTop);
    Read(f, "paddingBottom", paddingBottom);
    if (horizontal_) {
        ReadAlign(f, "childAlignment", "left", "center", "right", childAlignment);
        ReadAlign(f, "crossAlignment", "top", "middle", "bottom", crossAlignment);
        Read(f, "controlChildWidth", controlChildSize);
    } else {
        ReadAlign(f, "childAlignment", "top", "middle", "bottom", childAlignment);
        ReadAlign(f, "crossAlignment", "left", "center", "right", crossAlignment);
        Read(f, "controlChildHeight", controlChildSize);
    }
}

// Changed compares this array as a whole, so a setting missing from it would not trigger a new
// layout when altered.
std::array<float, 8> LayoutGroup::Settings() const {
    return {spacing,
            paddingLeft,
            paddingRight,
            paddingTop,
            paddingBottom,
            static_cast<float>(childAlignment),
            static_cast<float>(crossAlignment),
            controlChildSize ? 1.0f : 0.0f};
}

// Walks the rectangle children in the order Remember stored them, so a reordering shows up as a
// pointer mismatch. Stored pointers are only compared, not followed, so they may belong to nodes
// already destroyed. Child positions are not compared: moving a child alone does not bring it
// back.
bool LayoutGroup::Changed() const {
    const RectTransform* own = node()->rect();
    if (!(own->Size() == seenSize_)) return true;
    if (Settings() != seenSettings_) return true;
    size_t i = 0;
    for (auto& ch : node()->children()) {
        const RectTransform* r = ch->rect();
        if (!r) continue;
        // More children than in the snapshot; this also keeps the index below in range. Fewer
        // children are caught by the final return.
        if (i == seen_.size()) return true;
        const Seen& s = seen_[i++];
        if (s.child != ch.get() || s.active != ch->activeSelf() || !(s.size == r->Size()) ||
            !(s.pivot == r->pivot))
            return true;
    }
    return i != seen_.size();
}

void LayoutGroup::Remember() {
    const RectTransform* own = node()->rect();
    seenSize_ = own->Size();
    seenSettings_ = Settings();
    // Inactive children are stored too, with their flag, so that switching one on is noticed.
    seen_.clear();
    for (auto& ch : node()->children())
        if (const RectTransform* r = ch->rect())
            seen_.push_back({ch.get(), ch->activeSelf(), r->Size(), r->pivot});
}

void LayoutGroup::LateUpdate() {
    if (node()->rect() && Changed()) LayoutNow();
}

void LayoutGroup::LayoutNow() {
    const RectTransform* own = node() ? node()->rect() : nullptr;
    if (!own) return;
    const Rect r = own->LocalRect();
    // The inner rectangle, y up.
    const float x0 = r.x + paddingLeft, x1 = r.x + r.w - paddingRight;
    const float y0 = r.y + paddingBottom, y1 = r.y + r.h - paddingTop;
    const float gap = std::max(0.0f, spacing);
    const float length = horizontal_ ? x1 - x0 : y1 - y0;

    int count = 0;
    for (auto& ch : node()->children())
        if (ch->rect() && ch->activeSelf()) ++count;
    if (count > 0 && controlChildSize) {
        // For an inner length of 320, a gap of 10 and three children, each gets (320 - 20) / 3 =
        // 100.
        const float share =
            std::max(0.0f, (length - gap * static_cast<float>(count - 1)) / static_cast<float>(count));
        for (auto& ch : node()->children()) {
            RectTransform* cr = ch->rect();
            if (!cr || !ch->activeSelf()) continue;
            // Size = parent size * anchor span + sizeDelta, so the delta makes up the rest.
            const Vec2 span = cr->anchorMax - cr->anchorMin;
            // Anchors span the group's full rectangle, so r.w is used and not the padded length.
            // With share 100, width 400 and span 0.5 the delta is 100 - 200 = -100.
            if (horizontal_)
                cr->sizeDelta.x = share - r.w * span.x;
            else
                cr->sizeDelta.y = share - r.h * span.y;
        }
    }
    // Measured only now, because the sizes may just have been set above.
    float total = 0;
    for (auto& ch : node()->children())
        if (ch->rect() && ch->activeSelf())
            total += horizontal_ ? ch->rect()->Size().x : ch->rect()->Size().y;
    if (count > 1) total += gap * static_cast<float>(count - 1);

    // Distance from the axis's start end to the row's start.
    const float lead = childAlignment == LayoutAlign::Start ? 0
                       : childAlignment == LayoutAlign::End ? length - total
                                                            : (length - total) / 2;
    // Negative when the row is too long and not start-aligned: length 300 and total 340, centred,
    // give -20, so it overruns both ends by 20.
    float cursor = lead;
    for (auto& ch : node()->children()) {
        const RectTransform* cr = ch->rect();
        if (!cr || !ch->activeSelf()) continue;
        const Vec2 size = cr->Size();
        Vec3 p = ch->localPosition();
        if (horizontal_) {
            // A position is where the pivot lies, so the pivot's share of the width is added to
            // the left edge: edge -200, width 100 and pivot 0.5 give -150.
            p.x = x0 + cursor + cr->pivot.x * size.x;
            const float room = (y1 - y0) - size.y;  // cross axis starts at the top
            const float bottom = crossAlignment == LayoutAlign::Start ? y0 + room
                                 : crossAlignment == LayoutAlign::End ? y0
                                                                      : y0 + room / 2;
            p.y = bottom + cr->pivot.y * size.y;
            cursor += size.x + gap;
        } else {
            // The cursor counts downwards from the top while y grows upwards, so it is subtracted.
            const float top = y1 - cursor;
            p.y = top - size.y + cr->pivot.y * size.y;
            const float room = (x1 - x0) - size.x;
            const float left = crossAlignment == LayoutAlign::Start ? x0
                               : crossAlignment == LayoutAlign::End ? x0 + room
                                                                    : x0 + room / 2;
            p.x = left + cr->pivot.x * size.x;
            cursor += size.y + gap;
        }
        ch->SetLocalPosition(p);
    }
    // Taken last, so sizes set by this layout do not look like a change in the next LateUpdate.
    Remember();
}

}  // namespace qd
