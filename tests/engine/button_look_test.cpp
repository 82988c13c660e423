// Buttons' hover, press and disabled looks, and the hover tracking of the pointer dispatch.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

// Records enter and exit in order.
struct HoverLog : ComponentOf<HoverLog>, PointerHandler {
    // The tests add this component straight onto nodes made in code.
    const char* TypeName() const override { return "HoverLog"; }
    bool WantsClick() const override { return true; }
    void OnPointerEnter(const PointerEventData&) override { log->push_back("enter " + node()->name); }
    void OnPointerExit(const PointerEventData&) override { log->push_back("exit " + node()->name); }
    // Not owned and used without a check: it has to be set before the first hover is stepped, and
    // the vector must live as long as pointer events are dispatched.
    std::vector<std::string>* log = nullptr;
};

class ButtonLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.AddMainCamera();
        h.AddInterfaceCamera();
        canvas = h.AddRootCanvas();
    }
    // A 200 x 100 button centred at screen (540 + pos.x, 960 - pos.y).
    Button* MakeButton(const char* name, Vec2 pos = {0, 0}) {
        Node* n = h.AddRect(canvas, name, {200, 100}, pos);
        // A scale other than 1 also shows that a look multiplies the button's own scale instead of
        // setting a fixed one: hovering gives 2 * 1.03 = 2.06, not 1.03.
        n->SetLocalScale({2, 2, 1});  // half-size hits: 400 x 200 on screen
        n->AddComponent<Image>()->color = kRest;
        return n->AddComponent<Button>();
    }
    void Hover(Vec2 p) {
        // The event is only queued here. The step dispatches it and brings the look up to date, so
        // callers can check the result as soon as this returns.
        h.engine().input.PushHover(p);
        h.Step();
    }
    void Leave() {
        h.engine().input.PushLeave();
        h.Step();
    }
    // The four channels differ, so a mixed-up channel would show, and the largest tinted one stays
    // below 1 when brightened: 0.9 * 1.08 = 0.972.
    static constexpr Color kRest{0.3f, 0.7f, 0.9f, 0.95f};
    test::Harness h;
    Node* canvas = nullptr;
};

TEST_F(ButtonLookTest, HoverAndPressLooksRestoreTheRestValuesExactly) {
    Button* b = MakeButton("Play");
    Image* img = b->node()->GetComponent<Image>();
    h.Step();
    ASSERT_EQ(b->CurrentLook(), Button::Look::Rest);
    // Repeating the cycle exposes drift. If leaving did not undo the hover factor, twenty rounds
    // would grow the scale by 1.03^20, about 1.8 times.
    for (int round = 0; round < 20; ++round) {
        Hover({540, 960});
        ASSERT_EQ(b->CurrentLook(), Button::Look::Hovered);
        EXPECT_FLOAT_EQ(b->node()->localScale().x, 2 * 1.03f);
        EXPECT_FLOAT_EQ(img->color.r, 0.3f * 1.08f);
        EXPECT_FLOAT_EQ(img->color.b, 0.972f);
        // Hovering brightens only red, green and blue; the alpha keeps its rest value.
        EXPECT_FLOAT_EQ(img->color.a, 0.95f);
        h.engine().input.PushDown({540, 960});
        h.Step();
        ASSERT_EQ(b->CurrentLook(), Button::Look::Pressed);
        // The press factor applies to the rest scale, not to the hovered one: 2 * 0.95 = 1.9,
        // where building on the hover would give about 1.96.
        EXPECT_FLOAT_EQ(b->node()->localScale().x, 2 * 0.95f);
        EXPECT_FLOAT_EQ(img->color.g, 0.7f * 0.85f);
        h.engine().input.PushUp({540, 960});
        h.Step();
        EXPECT_EQ(b->CurrentLook(), Button::Look::Hovered) << "released under the mouse";
        // This is 540 px below the centre, far outside the half height of 100. The checks that
        // follow compare exactly, so the rest values must be put back as they were, not divided
        // back out of the tinted ones.
        Hover({540, 1500});
        ASSERT_EQ(b->CurrentLook(), Button::Look::Rest);
        ASSERT_EQ(img->color, kRest) << "round " << round;
        ASSERT_EQ(b->node()->localScale(), (Vec3{2, 2, 1})) << "round " << round;
    }
    // A touch has no hover (the backend ends the mouse's first): only the press shows.
    Leave();
    h.engine().input.PushDown({540, 960});
    h.Step();
    EXPECT_EQ(b->CurrentLook(), Button::Look::Pressed);
    h.engine().input.PushUp({540, 960});
    h.Step();
    // With the mouse gone, nothing is left to hover after the release, so the look goes straight
    // to Rest and not to Hovered as in the loop above.
    EXPECT_EQ(b->CurrentLook(), Button::Look::Rest);
    EXPECT_EQ(img->color, kRest);
}

TEST_F(ButtonLookTest, WritesByOthersDuringALookBecomeTheRestValues) {
    Button* b = MakeButton("Coin");
    Image* img = b->node()->GetComponent<Image>();
    h.Step();
    Hover({540, 960});
    img->color = Color{1, 0, 0, 1};
    b->node()->SetLocalScale({3, 3, 1});
    // This step runs while the button is still hovered, so it meets the foreign colour and scale
    // before the look ends. Leaving must then keep them and not bring back kRest and the scale of
    // 2.
    h.Step();
    Leave();
    EXPECT_EQ(img->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(b->node()->localScale(), (Vec3{3, 3, 1}));
    // A copy made while the look shows comes to rest on the original's rest values.
    Hover({540, 960});
    Node* copy = h.engine().Instantiate(*b->node(), canvas);
    // Moves the copy to screen (540, 360), away from the mouse at (540, 960). Being unhovered, it
    // has to shed the look it was copied with: a scale of 3 * 1.03 would otherwise stay as its
    // own.
    copy->rect()->anchoredPosition = {0, 600};
    h.Step();
    EXPECT_EQ(copy->GetComponent<Image>()->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(copy->localScale(), (Vec3{3, 3, 1}));
}

TEST_F(ButtonLookTest, ANonInteractableButtonLooksDisabledAndTakesNoHover) {
    Button* b = MakeButton("Level7");
    Image* img = b->node()->GetComponent<Image>();
    b->interactable = false;
    h.Step();
    EXPECT_EQ(b->CurrentLook(), Button::Look::Disabled);
    EXPECT_FLOAT_EQ(img->color.r, 0.3f * 0.6f);
    EXPECT_FLOAT_EQ(img->color.a, 0.95f * 0.8f);
    // The disabled look changes the colour and the alpha but leaves the scale alone.
    EXPECT_EQ(b->node()->localScale(), (Vec3{2, 2, 1}));
    Hover({540, 960});
    EXPECT_EQ(b->CurrentLook(), Button::Look::Disabled);
    EXPECT_EQ(h.scene().HoveredNode(), nullptr);
    b->interactable = true;
    // No pointer event is pushed before this step. The mouse position is remembered and tested
    // again, so a button that becomes interactable under a resting mouse lights up.
    h.Step();
    EXPECT_EQ(b->CurrentLook(), Button::Look::Hovered) << "the mouse is still over it";
    Leave();
    EXPECT_EQ(img->color, kRest);
    // A group above that is not interactable greys it too; hiding keeps the look it has.
    auto* group = canvas->AddComponent<CanvasGroup>();
    // The group sits on the canvas, the button's parent, and b->interactable stays true: the look
    // depends on the ancestors as well as on the button's own switch.
    group->interactable = false;
    h.Step();
    EXPECT_EQ(b->CurrentLook(), Button::Look::Disabled);
    group->interactable = true;
    h.Step();
    EXPECT_EQ(img->color, kRest);
}

TEST_F(ButtonLookTest, HoverMovesExitFirstAndEndsWhenTheMouseLeavesOrTheElementGoes) {
    std::vector<std::string> log;
    auto add = [&](const char* name, Vec2 pos) {
        Node* n = h.AddRect(canvas, name, {200, 100}, pos);
        n->AddComponent<Image>();
        n->AddComponent<HoverLog>()->log = &log;
        return n;
    };
    // A is centred at screen (540, 660) and B at (540, 1260). Both are unscaled, so each reaches
    // 100 px sideways and 50 px up and down.
    Node* a = add("A", {0, 300});
    Node* b = add("B", {0, -300});
    Hover({540, 660});
    Hover({545, 665});  // moving within A says nothing
    // Goes from A to B in one event, with no empty ground between them, so the exit and the enter
    // come from the same move and their order can be checked.
    Hover({540, 1260});
    Leave();
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B"}));
    log.clear();
    Hover({540, 660});
    a->SetActive(false);  // a window hidden under the mouse
    h.Step();
    Hover({540, 1260});
    b->Destroy();
    // A hidden node still gets its exit, but a destroyed one gets none, so the second log ends
    // with "enter B". The extra step runs the dispatch once more after the node has gone.
    h.Step();
    h.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter B"}));
    EXPECT_EQ(h.scene().HoveredNode(), nullptr);
}

}  // namespace
}  // namespace qd
