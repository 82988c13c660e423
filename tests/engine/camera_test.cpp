// Cameras and canvases: screen <-> world for the world and interface cameras on 9:16 and 9:21.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

struct ScreenCase {
    const char* name;
    int w, h;
};

class CameraScreens : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CameraScreens, ScreenAndWorldConvertBothWays) {
    test::Harness h;
    h.platform().screen = {GetParam().w, GetParam().h};
    h.Step();  // the loop takes the screen size from the platform
    Camera* main = h.AddMainCamera(9.6f);
    main->node()->SetLocalPosition({1, -2, -10});
    const float W = static_cast<float>(GetParam().w), H = static_cast<float>(GetParam().h);
    // The screen centre is the camera's position; the top edge is orthographicSize above it.
    const Vec3 centre = main->ScreenToWorld({W / 2, H / 2});
    EXPECT_NEAR(centre.x, 1, 1e-4);
    EXPECT_NEAR(centre.y, -2, 1e-4);
    const Vec3 topLeft = main->ScreenToWorld({0, 0});
    EXPECT_NEAR(topLeft.y, -2 + 9.6f, 1e-4);
    EXPECT_NEAR(topLeft.x, 1 - 9.6f * W / H, 1e-4);
    for (Vec3 w : {Vec3{0, 0, 0}, Vec3{3.3f, -4.2f, 0}, Vec3{-5.4f, 9.6f, 0}}) {
        const Vec3 back = main->ScreenToWorld(main->WorldToScreen(w));
        EXPECT_NEAR(back.x, w.x, 1e-3);
        EXPECT_NEAR(back.y, w.y, 1e-3);
    }

    // Interface: a canvas matched on width keeps 1080 canvas units across the screen.
    Camera* ui = h.AddInterfaceCamera(5.0f);
    Node* canvas = h.AddRootCanvas(0.0f);
    EXPECT_NEAR(canvas->rect()->Size().x, 1080, 1e-2);
    EXPECT_NEAR(canvas->rect()->Size().y, 1080 * H / W, 1e-1);
    Node* corner = h.AddRect(canvas, "TopRight", {10, 10});
    corner->rect()->anchorMin = corner->rect()->anchorMax = {1, 1};
    corner->rect()->anchoredPosition = {0, 0};
    const Vec2 px = ui->WorldToScreen(corner->position());
    EXPECT_NEAR(px.x, W, 0.5);
    EXPECT_NEAR(px.y, 0, 0.5);
    // Interface position -> screen -> world with the main camera (how the board and the
    // interface exchange positions).
    const Vec3 world = main->ScreenToWorld(ui->WorldToScreen(corner->position()));
    EXPECT_NEAR(world.x, topLeft.x + 2 * 9.6f * W / H, 1e-3);
    EXPECT_NEAR(world.y, topLeft.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Portrait, CameraScreens,
                         ::testing::Values(ScreenCase{"9x16", 1080, 1920}, ScreenCase{"9x21", 1080, 2520},
                                           ScreenCase{"small9x16", 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasScaler, ScaleFactorFollowsTheMatch) {
    CanvasScaler s;
    EXPECT_FLOAT_EQ(s.ScaleFactor(540, 960), 0.5f);
    s.matchWidthOrHeight = 1;
    EXPECT_FLOAT_EQ(s.ScaleFactor(1080, 3840), 2.0f);
    s.matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(s.ScaleFactor(1080, 3840), std::sqrt(2.0f), 1e-5);
}

TEST(RectTransform, AnchorsStretchAndLocalPositionMovesAnchoredPosition) {
    test::Harness h;
    h.AddInterfaceCamera();
    Node* canvas = h.AddRootCanvas();
    Node* panel = h.AddRect(canvas, "Panel", {0, 0});
    panel->rect()->Fill();
    EXPECT_EQ(panel->rect()->Size(), (Vec2{1080, 1920}));
    Node* bottom = h.AddRect(panel, "Bottom", {200, 100}, {0, 50});
    bottom->rect()->anchorMin = bottom->rect()->anchorMax = {0.5f, 0};
    EXPECT_NEAR(bottom->localPosition().y, -960 + 50, 1e-3);
    bottom->SetLocalPosition({10, 0, 0});
    EXPECT_NEAR(bottom->rect()->anchoredPosition.x, 10, 1e-3);
    EXPECT_NEAR(bottom->rect()->anchoredPosition.y, 960, 1e-3);
}

}  // namespace
}  // namespace qd
