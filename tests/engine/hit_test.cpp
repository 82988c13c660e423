// The 2D ray cast, the interface hit test, and clicks through the pointer dispatch.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

// The size is in world units as long as the node is unscaled, and the box is centred on pos.
Node* Box(test::Harness& h, const char* name, Vec3 pos, Vec2 size) {
    Node* n = h.scene().CreateNode(name);
    n->SetLocalPosition(pos);
    n->AddComponent<BoxCollider2D>()->size = size;
    return n;
}

TEST(Raycast2D, TopHitIsNearestTheCameraThenLaterInTheHierarchy) {
    test::Harness h;
    Node* back = Box(h, "back", {0, 0, 1}, {4, 4});
    Node* front = Box(h, "front", {0, 0, -1}, {2, 2});
    // Same place, depth and size as front, so only the later position in the hierarchy can decide
    // between them.
    Node* later = Box(h, "later", {0, 0, -1}, {2, 2});
    Node* turned = Box(h, "turned", {5, 0, 0}, {4, 1});
    // The box now covers x from 4.5 to 5.5 and y from -2 to 2, so (5, 1.9) hits and (6, 0) misses.
    // Unturned it would cover x from 3 to 7 and y from -0.5 to 0.5, and both answers would be
    // reversed.
    turned->SetLocalRotation(90);  // now 1 wide and 4 tall

    EXPECT_EQ(h.scene().Raycast2D({0.5f, 0.5f})->node(), later);
    // The boxes are peeled off from the top in two ways, first by hiding a node and then by
    // disabling only a collider. Either must let the ray through to the next box.
    later->SetActive(false);
    EXPECT_EQ(h.scene().Raycast2D({0.5f, 0.5f})->node(), front);
    front->GetComponent<BoxCollider2D>()->SetEnabled(false);
    EXPECT_EQ(h.scene().Raycast2D({0.5f, 0.5f})->node(), back);
    EXPECT_EQ(h.scene().Raycast2D({1.9f, -1.9f})->node(), back);
    EXPECT_EQ(h.scene().Raycast2D({2.1f, 0}), nullptr);
    EXPECT_EQ(h.scene().Raycast2D({5, 1.9f})->node(), turned);
    EXPECT_EQ(h.scene().Raycast2D({6, 0}), nullptr);
}

TEST(Raycast2D, ColliderOffsetAndParentScaleApply) {
    test::Harness h;
    Node* parent = h.scene().CreateNode("shape");
    parent->SetLocalScale({0.5f, 0.5f, 1});
    Node* n = parent->AddChild("piece");
    auto* box = n->AddComponent<BoxCollider2D>();
    box->size = {5, 5};
    // The offset is in local units and shrinks with the parent as the size does: local -0.5 to 4.5
    // becomes world -0.25 to 2.25.
    box->offset = {2, 0};
    EXPECT_NE(h.scene().Raycast2D({2.2f, 0}), nullptr);   // local (4.4, 0): inside [-0.5, 4.5]
    EXPECT_EQ(h.scene().Raycast2D({2.3f, 0}), nullptr);   // local (4.6, 0): outside
    EXPECT_EQ(h.scene().Raycast2D({-0.3f, 0}), nullptr);  // local (-0.6, 0): outside
}

// Shared by the interface tests. On the 1080 x 1920 screen the canvas centre is (540, 960); screen
// y grows downwards while anchored positions grow upwards, so a button at {0, 300} is touched at
// (540, 660).
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddMainCamera();
        h.AddInterfaceCamera();
        canvas = h.AddRootCanvas();
    }
    // A window: a child canvas with its own sorting and a full-screen image below its content.
    Node* Window(const char* name, int order) {
        // The window gets a rectangle and a canvas but no graphic of its own, so a point beside
        // its buttons hits nothing. A test that needs a full-screen blocker adds one.
        Node* w = h.AddRect(canvas, name, {0, 0});
        w->rect()->Fill();
        auto* c = w->AddComponent<Canvas>();
        c->overrideSorting = true;
        c->sortingOrder = order;
        return w;
    }
    Node* ButtonAt(Node* parent, const char* name, Vec2 pos, int* clicks) {
        Node* b = h.AddRect(parent, name, {200, 100}, pos);
        b->AddComponent<Image>();
        // The listener keeps the pointer, so the counter must outlive the last tap on this button.
        b->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
        return b;
    }
    void Tap(Vec2 p) {
        // Press and release are stepped separately, so the dispatch sees them in different frames.
        h.engine().input.PushDown(p);
        h.Step();
        h.engine().input.PushUp(p);
        h.Step();
    }
    test::Harness h;
    Node* canvas = nullptr;
};

TEST_F(UiFixture, HitTestWalksCanvasesFromTheTopAndHonoursRaycastSwitches) {
    int clicks = 0;
    Node* low = Window("Low", 10);
    Node* lowBtn = ButtonAt(low, "Btn", {0, 0}, &clicks);
    const Vec2 centre{540, 960};
    EXPECT_EQ(h.scene().RaycastUI(centre), lowBtn);
    EXPECT_EQ(h.scene().RaycastUI({540, 920}), lowBtn);    // 40 px above the centre: inside (half height 50)
    EXPECT_EQ(h.scene().RaycastUI({540, 1020}), nullptr);  // 60 px below: outside
    EXPECT_EQ(h.scene().RaycastUI({641, 960}), nullptr);   // past the half width of 100
    EXPECT_FALSE(h.scene().IsPointerOverUI({10, 10}));

    // A transparent full-screen mask on a higher canvas blocks the button below it.
    Node* high = Window("High", 20);
    Node* mask = h.AddRect(high, "_WindowBg", {0, 0});
    mask->rect()->Fill();
    mask->AddComponent<Image>()->color = {0, 0, 0, 0};
    EXPECT_EQ(h.scene().RaycastUI(centre), mask);
    EXPECT_TRUE(h.scene().IsPointerOverUI({10, 10}));
    // ...unless its group lets touches through, or it does not take touches at all.
    auto* group = high->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(h.scene().RaycastUI(centre), lowBtn);
    group->blocksRaycasts = true;
    mask->GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(h.scene().RaycastUI(centre), lowBtn);
    // The window is hidden before the mask takes touches again, so the hit on the lower button can
    // only be due to the hiding.
    high->SetActive(false);
    mask->GetComponent<Image>()->raycastTarget = true;
    EXPECT_EQ(h.scene().RaycastUI(centre), lowBtn);
}

TEST_F(UiFixture, ClickNeedsPressAndReleaseOnTheSameButton) {
    int a = 0, b = 0;
    Node* w = Window("W", 1);
    ButtonAt(w, "A", {0, 300}, &a);
    ButtonAt(w, "B", {0, -300}, &b);
    Tap({540, 660});
    EXPECT_EQ(a, 1);
    // Press on A, release on B: nobody clicks.
    h.engine().input.PushDown({540, 660});
    h.Step();
    // The release is on another button that would itself accept a click, so this checks both that
    // A loses its click and that B does not gain one.
    h.engine().input.PushUp({540, 1260});
    h.Step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // A button that is not interactable, or under a non-interactable group, does not click.
    w->Find("A")->GetComponent<Button>()->interactable = false;
    Tap({540, 660});
    EXPECT_EQ(a, 1);
    // A's own switch is turned back on first, so the group alone has to stop the next tap.
    w->Find("A")->GetComponent<Button>()->interactable = true;
    w->AddComponent<CanvasGroup>()->interactable = false;
    Tap({540, 660});
    EXPECT_EQ(a, 1);
}

struct DragCatcher : ComponentOf<DragCatcher, Component>, PointerHandler {
    const char* TypeName() const override { return "DragCatcher"; }
    // A clone starts with fresh counters; nothing is carried over from the source.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DragCatcher>(); }
    bool WantsDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData&) override { ++begins; }
    // Adds up the steps between events, so the total is the whole distance the drag reported.
    void OnDrag(const PointerEventData& e) override { total = total + e.delta; }
    void OnEndDrag(const PointerEventData&) override { ++ends; }
    int begins = 0, ends = 0;
    Vec2 total;
};

TEST_F(UiFixture, DragOnAScrollingParentCancelsTheButtonClick) {
    int clicks = 0;
    Node* w = Window("List", 1);
    // The catcher is on the window, not on the button that gets the press: the drag has to find
    // its way up to an ancestor.
    auto* drag = w->AddComponent<DragCatcher>();
    ButtonAt(w, "Level1", {0, 0}, &clicks);
    h.engine().input.PushDown({540, 960});
    h.Step();
    for (int i = 1; i <= 5; ++i) {
        // Five moves of 20 px, from 520 down to 440. The total is expected to be the full -100
        // from the press at 540, so the travel that starts the drag must be reported too.
        h.engine().input.PushMove({540.0f - i * 20, 960});
        h.Step();
    }
    h.engine().input.PushUp({440, 960});
    h.Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(drag->begins, 1);
    EXPECT_EQ(drag->ends, 1);
    EXPECT_NEAR(drag->total.x, -100, 1e-3);
    // A small wobble stays a click.
    h.engine().input.PushDown({540, 960});
    h.Step();
    // A move of 5 and 2 px, about 5.4 px in all, is too short to become a drag, and the release is
    // still within the button.
    h.engine().input.PushMove({545, 962});
    h.Step();
    h.engine().input.PushUp({545, 962});
    h.Step();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, ListenerMayDestroyItsOwnButton) {
    int clicks = 0;
    Node* w = Window("W", 1);
    Node* btn = ButtonAt(w, "Close", {0, 0}, &clicks);
    // Runs second, from inside the button's own click, after the counting listener. The dispatch
    // must get through the rest of the click although its target is being destroyed.
    btn->GetComponent<Button>()->AddListener([btn] { btn->Destroy(); });
    // Taken while the node is alive. After the tap the raw pointer can no longer be used, and the
    // reference answers by turning false.
    NodeRef ref = btn->Ref();
    Tap({540, 960});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace qd
