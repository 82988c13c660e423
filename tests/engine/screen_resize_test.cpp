// A screen that changes size: every component hears it once, hidden ones too, and a root canvas
// with a widest shape stays a centred portrait column in a landscape window.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "engine/scene.h"
#include "support/harness.h"

namespace qd {
namespace {

struct Listener : ComponentOf<Listener> {
    const char* TypeName() const override { return "Listener"; }
    std::vector<std::string>* heard = nullptr;
    void OnScreenResized() override { heard->push_back(node()->name); }
};

TEST(ScreenResize, EveryComponentHearsAChangeOnceParentsFirstInactiveOnesToo) {
    test::Harness h;
    std::vector<std::string> heard;
    Node* parent = h.scene().CreateNode("parent");
    Node* child = h.scene().CreateNode("child", parent);
    Node* hidden = h.scene().CreateNode("hidden");
    for (Node* n : {child, parent, hidden}) n->AddComponent<Listener>()->heard = &heard;
    hidden->SetActive(false);
    h.Step();
    EXPECT_TRUE(heard.empty()) << "nothing changed";
    h.platform().screen = {900, 700};
    h.Step(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"parent", "child", "hidden"}));
    EXPECT_EQ(h.scene().screen, (ScreenInfo{900, 700}));
}

TEST(ScreenResize, AWidestAspectKeepsTheRootCanvasAPortraitColumnInTheMiddle) {
    test::Harness h;
    h.AddInterfaceCamera();
    Node* canvas = h.AddRootCanvas(1.0f);
    Node* corner = h.AddRect(canvas, "corner", {100, 100});
    corner->rect()->anchorMin = corner->rect()->anchorMax = {0, 1};  // centred on the top left corner
    canvas->GetComponent<CanvasScaler>()->widestAspect = 0.75f;
    struct Case {
        ScreenInfo screen;
        Vec2 canvasSize;  // canvas units
        Vec2 cornerOnScreen;
    } cases[] = {
        {{1080, 1920}, {1080, 1920}, {0, 0}},  // narrower than 3:4: the whole screen
        {{1440, 1920}, {1440, 1920}, {0, 0}},  // exactly 3:4
        {{1600, 900}, {0.75f * 1920, 1920}, {800 - 0.75f * 900 / 2, 0}},  // landscape: a centred column
    };
    for (const Case& c : cases) {
        h.platform().screen = c.screen;
        h.Step();
        const Vec2 size = h.scene().RootCanvasSize(*canvas->GetComponent<Canvas>());
        EXPECT_NEAR(size.x, c.canvasSize.x, 0.01) << c.screen.width << "x" << c.screen.height;
        EXPECT_NEAR(size.y, c.canvasSize.y, 0.01);
        const Vec2 at = h.scene().InterfaceCamera()->WorldToScreen(corner->TransformPoint({0, 0, 0}));
        EXPECT_NEAR(at.x, c.cornerOnScreen.x, 0.5) << c.screen.width << "x" << c.screen.height;
        EXPECT_NEAR(at.y, c.cornerOnScreen.y, 0.5);
    }
}

}  // namespace
}  // namespace qd
