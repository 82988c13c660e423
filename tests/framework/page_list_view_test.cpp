// The paging list view: items on demand and reused, dragging, coasting, snapping, the owner's
// say at the end of a drag, and the nearest-item reports.
#include "framework/ui/page_list_view.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/prefab.h"
#include "support/harness.h"

namespace qd {
namespace {

// A 600 x 400 viewport in the middle of the 1080 x 1920 screen (x 240..840), one page per
// viewport width; canvas units are screen pixels.
constexpr const char* kView = R"({"name": "SVRoot", "components": [
    {"type": "RectTransform", "sizeDelta": [600, 400]},
    {"type": "RectMask2D"},
    {"type": "Image", "color": "#00000000"},
    {"type": "PageListView", "snapDuration": 0.3, "template": "Page"}],
  "children": [
    {"name": "Page", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 1],
                                     "sizeDelta": [50, -40]},
                                    {"type": "Image"}]}]})";

class PageListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddMainCamera();
        h.AddInterfaceCamera();
        Node* canvas = h.AddRootCanvas();
        Node* n = h.scene().Adopt(BuildPrefab(nlohmann::json::parse(kView), h.engine().assets, "test"), canvas);
        ASSERT_NE(n, nullptr);
        view = n->GetComponent<PageListView>();
        ASSERT_NE(view, nullptr);
        view->onGetItemByIndex = [this](int index, Node& item, bool firstUse) {
            asked.push_back({index, firstUse});
            if (index == refuse) return false;
            item.name = "Page" + std::to_string(index);
            return true;
        };
        view->onNearestChanged = [this](int i) { nearest.push_back(i); };
    }
    // A drag by `dx` screen pixels over `frames` frames, a rest of `hold` frames, then the release.
    void Drag(float dx, int frames, int hold = 0) {
        Input& in = h.engine().input;
        const Vec2 start{540, 960};
        in.PushDown(start);
        h.Step();
        for (int i = 1; i <= frames; ++i) {
            in.PushMove({start.x + dx * static_cast<float>(i) / static_cast<float>(frames), start.y});
            h.Step();
        }
        h.Step(hold);
        in.PushUp({start.x + dx, start.y});
        h.Step();
    }
    // Frames until the view rests (at most two seconds).
    void Settle() {
        for (int i = 0; i < 120 && (view->IsSnapping() || view->Velocity() != 0); ++i) h.Step();
    }
    test::Harness h;
    PageListView* view = nullptr;
    std::vector<std::pair<int, bool>> asked;
    std::vector<int> nearest;
    int refuse = -1;
};

TEST_F(PageListViewTest, ItemsAreMadeOnDemandReusedAndPlacedPageWise) {
    view->SetItemCount(10);
    EXPECT_EQ(view->ShownCount(), 1) << "page 1 starts at the viewport's right edge";
    EXPECT_EQ(view->CreatedCount(), 1);
    EXPECT_EQ(asked, (std::vector<std::pair<int, bool>>{{0, true}}));
    // Half-way between pages 2 and 3 both show; page 0 went back to the pool and came out again.
    view->SetContentOffset(-1500);
    EXPECT_EQ(view->ShownCount(), 2);
    EXPECT_EQ(view->CreatedCount(), 2);
    ASSERT_NE(view->ShownItem(2), nullptr);
    EXPECT_EQ(view->ShownItem(0), nullptr);
    view->JumpTo(5);
    EXPECT_EQ(view->CreatedCount(), 2);
    EXPECT_EQ(view->ShownCount(), 1);
    EXPECT_EQ(view->ShownItem(5)->name, "Page5");
    EXPECT_FLOAT_EQ(view->ItemLeftInViewport(5), 0);
    // The page is where the view says, and as wide as the viewport (its height from the template).
    const Node* page = view->ShownItem(5);
    EXPECT_EQ(h.scene().RaycastUI({250, 960}), page);
    EXPECT_EQ(h.scene().RaycastUI({830, 960}), page);
    EXPECT_FLOAT_EQ(page->rect()->Size().y, 360);
    // A refused page is not shown and not asked again until a refresh.
    refuse = 7;
    view->JumpTo(7);
    h.Step(3);
    EXPECT_EQ(view->ShownItem(7), nullptr);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), std::make_pair(7, false)), 1);
    refuse = -1;
    view->RefreshShownItems();
    EXPECT_NE(view->ShownItem(7), nullptr);
    // Fewer items: the offset comes back within bounds and the shown pages are asked again.
    asked.clear();
    view->SetItemCount(3);
    EXPECT_FLOAT_EQ(view->ContentOffset(), -1200);
    EXPECT_EQ(asked, (std::vector<std::pair<int, bool>>{{2, false}}));
    EXPECT_EQ(view->CreatedCount(), 2);
    // A copy of the live list shows nothing of the original's pages until its own owner asks.
    Node* copy = h.engine().Instantiate(*view->node(), view->node()->parent());
    auto* other = copy->GetComponent<PageListView>();
    EXPECT_EQ(other->ShownCount(), 0);
    EXPECT_EQ(other->CreatedCount(), 2);
    for (auto& item : copy->Find("Content")->children()) EXPECT_FALSE(item->activeSelf()) << item->name;
    h.Step();
    EXPECT_EQ(other->ShownCount(), 1);
    EXPECT_EQ(other->CreatedCount(), 2) << "the copies are reused";
}

TEST_F(PageListViewTest, ASlowDragSnapsToTheNearestPage) {
    view->SetItemCount(5);
    Drag(-200, 20, 10);  // a third of a page, then a rest before letting go
    EXPECT_EQ(view->SnapTarget(), 0);
    EXPECT_LT(view->ContentOffset(), -100);
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), 0);
    Drag(-400, 20, 10);
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -600);
    EXPECT_EQ(nearest, (std::vector<int>{0, 1}));
    // Content cannot be dragged past its ends.
    Drag(2000, 10);
    EXPECT_FLOAT_EQ(view->ContentOffset(), 0);
}

TEST_F(PageListViewTest, AFastSwipeCoastsPastTheNextPage) {
    view->SetItemCount(10);
    Drag(-300, 5);  // about 3600 px/s at the release
    EXPECT_LT(view->Velocity(), -3000);
    EXPECT_FALSE(view->IsSnapping()) << "coasting";
    Settle();
    const int k = view->NearestItemIndex();
    EXPECT_GE(k, 2);
    EXPECT_FLOAT_EQ(view->ContentOffset(), -600.0f * static_cast<float>(k));
}

TEST_F(PageListViewTest, ARaisedThresholdLeavesTheTurnToTheOwnersEndDrag) {
    view->SetItemCount(10);
    view->snapSpeedThreshold = 99999;
    float releaseSpeed = 0;
    // One page per swipe at most, whatever its speed.
    view->onEndDrag = [&](const PointerEventData&) {
        const float v = view->Velocity();
        releaseSpeed = v;
        const int k = view->NearestItemIndex();
        const float x = view->ItemLeftInViewport(k);
        if (std::fabs(v) < 30)
            view->SnapTo(k);
        else if (v > 0)
            view->SnapTo(x < 0 ? k : k - 1);
        else
            view->SnapTo(x > 0 ? k : k + 1);
    };
    Drag(-300, 5);
    EXPECT_LT(releaseSpeed, -3000);
    EXPECT_EQ(view->SnapTarget(), 1);
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -600);
    Drag(-50, 3);  // a short flick still turns the page
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -1200);
    Drag(80, 3);
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -600);
    // An owner that stops the list leaves it where the finger left it.
    view->onEndDrag = [&](const PointerEventData&) { view->StopMotion(); };
    Drag(-100, 10, 5);
    Settle();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -690);
    // With no decision of the owner the raised threshold snaps at once, without coasting.
    view->onEndDrag = nullptr;
    Drag(-300, 5);
    EXPECT_TRUE(view->IsSnapping());
    EXPECT_EQ(view->SnapTarget(), 2);
}

TEST_F(PageListViewTest, JumpIsImmediateAndASnapAnimatesOnRealTime) {
    view->SetItemCount(10);
    ASSERT_EQ(nearest, (std::vector<int>{0}));
    view->JumpTo(3);
    EXPECT_FLOAT_EQ(view->ContentOffset(), -1800);
    EXPECT_FALSE(view->IsSnapping());
    EXPECT_NE(view->ShownItem(3), nullptr);
    EXPECT_EQ(nearest, (std::vector<int>{0, 3}));

    nearest.clear();
    h.engine().clock.timeScale = 0;  // a paused game still scrolls
    view->SnapTo(0);
    h.Step();
    EXPECT_LT(view->ContentOffset(), -200);
    EXPECT_GT(view->ContentOffset(), -1800);
    EXPECT_GT(view->Velocity(), 0);
    h.Step(16);  // 0.28 s: not there yet
    EXPECT_TRUE(view->IsSnapping());
    h.Step(2);
    EXPECT_FALSE(view->IsSnapping());
    EXPECT_FLOAT_EQ(view->ContentOffset(), 0);
    EXPECT_EQ(nearest, (std::vector<int>{2, 1, 0}));
    // Finishing a snap lands at once.
    view->SnapTo(4);
    view->FinishSnap();
    EXPECT_FLOAT_EQ(view->ContentOffset(), -2400);
    EXPECT_EQ(nearest.back(), 4);
}

TEST_F(PageListViewTest, NarrowItemsShareTheViewportAndStayInBounds) {
    view->itemWidth = 100;
    view->SetItemCount(4);
    EXPECT_EQ(view->ShownCount(), 4);
    view->SnapTo(3);
    h.Step(30);
    EXPECT_FLOAT_EQ(view->ContentOffset(), 0) << "four dots fit: nothing to scroll";
    view->SetItemCount(12);
    view->JumpTo(11);
    EXPECT_FLOAT_EQ(view->ContentOffset(), 600 - 1200);
    EXPECT_EQ(view->ShownCount(), 6);
}

}  // namespace
}  // namespace qd
