// Rows and columns: where the layout groups put their active children, and when they re-lay.
#include "engine/layout.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/components.h"
#include "engine/prefab.h"
#include "support/harness.h"

namespace qd {
namespace {

// Positions in these tests are relative to the group's centre with y upwards, so the 1000 x 200
// row runs from -500 to 500 across and from -100 to 100 in height.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddMainCamera();
        h.AddInterfaceCamera();
        canvas = h.AddRootCanvas();
    }
    // A row 1000 x 200 with `n` children 200 x 100 (the odd ones off-centre to start with).
    HorizontalLayoutGroup* Row(int n, float spacing) {
        // Each call replaces the row that X and Y read from, so a test that needs several rows
        // destroys the old one first.
        row = h.AddRect(canvas, "Row", {1000, 200});
        // The children all start at (333, 77), so a result of 0 can only come from the layout and
        // not from a position nobody touched.
        for (int i = 0; i < n; ++i) h.AddRect(row, "Slot" + std::to_string(i), {200, 100}, {333, 77});
        auto* g = row->AddComponent<HorizontalLayoutGroup>();
        g->spacing = spacing;
        return g;
    }
    float X(int i) const { return row->GetChild(static_cast<size_t>(i))->localPosition().x; }
    float Y(int i) const { return row->GetChild(static_cast<size_t>(i))->localPosition().y; }
    test::Harness h;
    Node* canvas = nullptr;
    Node* row = nullptr;
};

TEST_F(LayoutTest, ActiveChildrenAreCentredAsAGroupWithTheirSpacing) {
    struct Case {
        int children;
        std::vector<float> centres;
    };
    // 200 wide, 20 apart: the row is 200, 420 or 640 long and centred on the group.
    const Case cases[] = {{1, {0}}, {2, {-110, 110}}, {3, {-220, 0, 220}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        Row(c.children, 20);
        h.Step();
        for (int i = 0; i < c.children; ++i) {
            // For three children the row is 640 long and starts at -320, which puts the first
            // centre at -320 + 100 = -220 and the others 220 apart.
            EXPECT_FLOAT_EQ(X(i), c.centres[static_cast<size_t>(i)]) << "child " << i;
            EXPECT_FLOAT_EQ(Y(i), 0) << "child " << i;
        }
        row->Destroy();
        // Lets the destruction take effect before the next case adds its own row to the canvas.
        h.Step();
    }
}

TEST_F(LayoutTest, HidingOrShowingAChildReLaysTheRow) {
    Row(3, 20);
    h.Step();
    // A hidden child gives up its width and its gap: the two that remain form a row 420 long,
    // centred at -110 and 110.
    row->GetChild(1)->SetActive(false);
    h.Step();
    EXPECT_FLOAT_EQ(X(0), -110);
    EXPECT_FLOAT_EQ(X(2), 110);
    row->GetChild(1)->SetActive(true);
    h.Step();
    EXPECT_FLOAT_EQ(X(0), -220);
    EXPECT_FLOAT_EQ(X(1), 0);
    EXPECT_FLOAT_EQ(X(2), 220);
    // A resized child moves its neighbours; a scaled one (a button's hover) does not.
    row->GetChild(0)->rect()->sizeDelta.x = 400;
    row->GetChild(2)->SetLocalScale({1.5f, 1.5f, 1});
    h.Step();
    // The widths are now 400, 200 and 200, 840 long with the gaps, starting at -420. The centres
    // are -420 + 200 = -220, then 0 + 100 = 100, then 220 + 100 = 320. Counting the scale of 1.5
    // would have shifted them all.
    EXPECT_FLOAT_EQ(X(0), -220);
    EXPECT_FLOAT_EQ(X(1), 100);
    EXPECT_FLOAT_EQ(X(2), 320);
}

TEST_F(LayoutTest, UnevenChildrenNeverOverlapAndPaddingAndAlignmentHold) {
    auto* g = Row(0, -30);  // a negative spacing counts as none
    const float widths[] = {100, 300, 50};
    for (int i = 0; i < 3; ++i) {
        Node* c = h.AddRect(row, "C" + std::to_string(i), {widths[i], 40});
        // With mixed pivots a child's position is no longer its centre, so the checks below add
        // LocalRect to get real edges.
        c->rect()->pivot = {i * 0.5f, 1};  // pivots at the left, middle and right
    }
    g->paddingLeft = 25;
    g->paddingTop = 10;
    g->childAlignment = LayoutAlign::Start;
    g->crossAlignment = LayoutAlign::Start;
    h.Step();
    // The left edges should be -475, -375 and -75: each child begins where the previous one ends,
    // as the negative spacing adds nothing.
    float expectLeft = -500 + 25;
    for (int i = 0; i < 3; ++i) {
        Node* c = row->GetChild(static_cast<size_t>(i));
        const Rect r = c->rect()->LocalRect();
        EXPECT_FLOAT_EQ(c->localPosition().x + r.x, expectLeft) << "left edge of " << i;
        EXPECT_FLOAT_EQ(c->localPosition().y + r.y + r.h, 100 - 10) << "top edge of " << i;
        expectLeft += widths[i];
    }
    // Too long for the group: it runs past the right edge, still without overlapping.
    g->childAlignment = LayoutAlign::End;
    row->GetChild(1)->rect()->sizeDelta.x = 1200;
    h.Step();
    const Rect r2 = row->GetChild(2)->rect()->LocalRect();
    // The children need 100 + 1200 + 50 = 1350 in a row of 1000. With End the last right edge is
    // held at 500, and the surplus extends to the left as far as -850.
    EXPECT_FLOAT_EQ(X(2) + r2.x + r2.w, 500);
    EXPECT_FLOAT_EQ(X(1) + 600, X(2) + r2.x);
    EXPECT_FLOAT_EQ(X(0) + 100, X(1) - 600);
}

TEST_F(LayoutTest, ControlledWidthsShareTheRowAndAColumnRunsTopDown) {
    auto* g = Row(3, 20);
    // The group now sets the widths itself, so the 200 each child was created with no longer
    // counts.
    g->controlChildSize = true;
    g->paddingLeft = g->paddingRight = 10;
    h.Step();
    // (1000 - 20 - 40) / 3 each.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(row->GetChild(static_cast<size_t>(i))->rect()->Size().x, 940.0f / 3, 1e-3) << i;
    // The row starts at -500 + 10 = -490, and half a child's width leads to the first centre,
    // about -333.3.
    EXPECT_NEAR(X(0), -490 + 940.0f / 6, 1e-3);

    Node* col = h.AddRect(canvas, "Column", {300, 600});
    for (int i = 0; i < 3; ++i) h.AddRect(col, "B" + std::to_string(i), {100, 100});
    col->GetChild(1)->SetActive(false);
    auto* v = col->AddComponent<VerticalLayoutGroup>();
    v->spacing = 50;
    v->crossAlignment = LayoutAlign::End;
    h.Step();
    // Two active children and one gap are 250 long, so the column starts at 125 and the first
    // centre is at 125 - 50 = 75. The hidden middle child takes no room.
    EXPECT_FLOAT_EQ(col->GetChild(0)->localPosition().y, 75);
    EXPECT_FLOAT_EQ(col->GetChild(2)->localPosition().y, -75);
    // In a column the cross direction is horizontal and End means right: 150 - 50 = 100.
    EXPECT_FLOAT_EQ(col->GetChild(0)->localPosition().x, 100);
}

TEST_F(LayoutTest, LoadsFromAPrefab) {
    test::TempDir dir;
    const auto doc = nlohmann::json::parse(R"({"name": "Targets", "components": [
        {"type": "RectTransform", "sizeDelta": [900, 150]},
        {"type": "HorizontalLayoutGroup", "spacing": 30, "padding": 15, "childAlignment": "left",
         "crossAlignment": "bottom", "controlChildWidth": false}],
      "children": [
        {"name": "A", "components": [{"type": "RectTransform", "sizeDelta": [120, 120]}]},
        {"name": "B", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [120, 120]}]},
        {"name": "C", "components": [{"type": "RectTransform", "sizeDelta": [120, 120]}]}]})");
    // The tree is built outside the scene and laid out only after it has been adopted under the
    // canvas and stepped.
    Node* n = h.scene().Adopt(BuildPrefab(doc, h.engine().assets, "test"), canvas);
    ASSERT_NE(n, nullptr);
    h.Step();
    EXPECT_FLOAT_EQ(n->Find("A")->localPosition().x, -450 + 15 + 60);
    // A single padding number applies to the left and the bottom alike. B is inactive, so C
    // follows A after one gap: -435 + 120 + 30 + 60 = -225.
    EXPECT_FLOAT_EQ(n->Find("C")->localPosition().x, -450 + 15 + 120 + 30 + 60);
    EXPECT_FLOAT_EQ(n->Find("C")->localPosition().y, -75 + 15 + 60);
}

}  // namespace
}  // namespace qd
