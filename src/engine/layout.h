// Layout groups: rows and columns of interface elements placed by their rectangles.
#pragma once

#include <array>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace qd {

enum class LayoutAlign { Start, Center, End };

// Places the active children that have a RectTransform one after another along its axis, in
// child order, `spacing` apart, inside its own rectangle less the padding. The row as a whole is
// aligned along the axis by `childAlignment`; each child is aligned across the axis by
// `crossAlignment`; Start is the left or top end of an axis, End the right or bottom. Children are placed by
// their rectangle sizes; their scale and rotation are ignored, so a button's hover or press scale never moves
// its neighbours.
//
// Children never overlap: a negative spacing counts as 0, and a row longer than the group runs
// past its edges (aligned as usual) rather than squeezing. With `controlChildSize` each child's
// size along the axis is set to an equal share of the inner length (never below 0).
//
// The layout is redone in LateUpdate (after the tweens) whenever anything it depends on changed:
// a child activated, deactivated, added or removed, a child's size or pivot, the group's size or
// its settings. Children positions are otherwise left alone. LayoutNow() lays out at once.
class LayoutGroup : public Component {
public:
    void Load(const nlohmann::json& f) override;

    float spacing = 0;
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    LayoutAlign childAlignment = LayoutAlign::Center;
    LayoutAlign crossAlignment = LayoutAlign::Center;
    bool controlChildSize = false;

    void OnEnable() override { LayoutNow(); }
    void LateUpdate() override;
    void LayoutNow();

protected:
    explicit LayoutGroup(bool horizontal) : horizontal_(horizontal) {}
    LayoutGroup(const LayoutGroup& o);

private:
    struct Seen {
        const Node* child;
        bool active;
        Vec2 size, pivot;
    };
    // What the last layout depended on, to tell whether anything changed since.
    bool Changed() const;
    void Remember();

    bool horizontal_;
    std::vector<Seen> seen_;
    Vec2 seenSize_{-1, -1};
    // Every setting that moves the children, as one comparable row.
    std::array<float, 8> Settings() const;
    std::array<float, 8> seenSettings_{};
};

// Left to right. In prefabs: "childAlignment" left / center / right, "crossAlignment" top /
// middle / bottom, "controlChildWidth".
class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(true) {}
    const char* TypeName() const override { return "HorizontalLayoutGroup"; }
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<HorizontalLayoutGroup>(*this);
    }
};

// Top to bottom. In prefabs: "childAlignment" top / middle / bottom, "crossAlignment" left /
// center / right, "controlChildHeight".
class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(false) {}
    const char* TypeName() const override { return "VerticalLayoutGroup"; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<VerticalLayoutGroup>(*this); }
};

}  // namespace qd
