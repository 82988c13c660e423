// RectMask2D: what the draw list keeps of an element outside its mask, and which touches reach it.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

// Each test gets a fresh fixture, so SetUp rebuilds the scene, the root canvas and the masked
// viewport before each test body runs.
class MaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddMainCamera();
        h.AddInterfaceCamera();
        canvas = h.AddRootCanvas();
        // 400 x 200 in the middle of the 1080 x 1920 screen: x 340..740, y 860..1060.
        view = h.AddRect(canvas, "Viewport", {400, 200});
        view->AddComponent<RectMask2D>();
    }
    // The position is an offset from the parent's centre: an item at x 200 in the viewport is
    // centred on screen x 740 and spans 690..790, across the mask's right edge.
    Node* Item(Node* parent, const char* name, Vec2 pos, Vec2 size = {100, 100}) {
        Node* n = h.AddRect(parent, name, size, pos);
        n->AddComponent<Image>();
        return n;
    }
    // The result points into the list, so it must be looked up again after the list is collected
    // anew.
    const DrawItem* Drawn(const std::vector<DrawItem>& list, const Node* n) {
        for (const DrawItem& d : list)
            if (d.node == n) return &d;
        return nullptr;
    }
    test::Harness h;
    Node* canvas = nullptr;
    Node* view = nullptr;
};

TEST_F(MaskTest, DrawItemsCarryTheMaskAndItemsOutsideAreLeftOut) {
    Node* inside = Item(view, "Inside", {0, 0});
    Node* straddling = Item(view, "Straddling", {200, 0});
    // Spans x 890..990, wholly past the mask's right edge at 740, so no draw item is made for it.
    Node* outside = Item(view, "Outside", {400, 0});
    Node* free = Item(canvas, "Free", {400, 0});
    std::vector<DrawItem> list;
    h.scene().CollectDrawList(list);
    const DrawItem* d = Drawn(list, inside);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->clipped);
    EXPECT_FLOAT_EQ(d->clip.x, 340);
    EXPECT_FLOAT_EQ(d->clip.y, 860);
    EXPECT_FLOAT_EQ(d->clip.w, 400);
    EXPECT_FLOAT_EQ(d->clip.h, 200);
    ASSERT_NE(Drawn(list, straddling), nullptr);
    EXPECT_EQ(Drawn(list, straddling)->clip, d->clip);
    EXPECT_EQ(Drawn(list, outside), nullptr);
    ASSERT_NE(Drawn(list, free), nullptr);
    EXPECT_FALSE(Drawn(list, free)->clipped);

    // Nested masks clip to their intersection; a disabled mask clips nothing.
    Node* inner = h.AddRect(view, "Inner", {400, 400}, {200, 0});
    inner->AddComponent<RectMask2D>();
    Node* deep = Item(inner, "Deep", {-150, 0});
    h.scene().CollectDrawList(list);
    ASSERT_NE(Drawn(list, deep), nullptr);
    // Inner spans x 540..940 and y 760..1160; cut by the viewport's 340..740 and 860..1060, that
    // leaves 540..740 and 860..1060.
    EXPECT_EQ(Drawn(list, deep)->clip, (Rect{540, 860, 200, 200}));
    view->GetComponent<RectMask2D>()->SetEnabled(false);
    h.scene().CollectDrawList(list);
    ASSERT_NE(Drawn(list, outside), nullptr);
    EXPECT_FALSE(Drawn(list, outside)->clipped);
    // With the outer mask off, only Inner's own 400 x 400 rectangle still clips.
    EXPECT_EQ(Drawn(list, deep)->clip, (Rect{540, 760, 400, 400}));
}

TEST_F(MaskTest, TouchesOutsideTheMaskMissTheElementsInIt) {
    Node* straddling = Item(view, "Straddling", {200, 0});  // x 690..790 on screen
    int clicks = 0;
    straddling->AddComponent<Button>()->AddListener([&] { ++clicks; });
    EXPECT_EQ(h.scene().RaycastUI({720, 960}), straddling);
    // Screen x 760 is inside the element but beyond the mask edge at 740.
    EXPECT_EQ(h.scene().RaycastUI({760, 960}), nullptr) << "outside the viewport";
    // The same point goes through real input too, pressed in one frame and released in the next,
    // so clicks are held to the mask as well as direct raycasts.
    h.engine().input.PushDown({760, 960});
    h.Step();
    h.engine().input.PushUp({760, 960});
    h.Step();
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace qd
