// Screen adaptation: the canvas match switch and design-size position scaling.
#include "framework/ui/screen_adapt.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace qd {
namespace {

// Gives the headless platform a screen size, steps one frame so that the engine takes it over, and
// then checks what the adaptation makes of it. The canvas test builds a prefab whose scaler starts
// at 0.25 and expects either that value or 1, matching the height.
TEST(CanvasAdpater, MatchesHeightOnlyOnWideScreensAndIsFoundByPrefabs) {
    // The switch lies near a width to height ratio of 0.7: 1080 / 1542 = 0.7004 matches the
    // height, while 1080 / 1544 = 0.6995 keeps the prefab's value.
    struct Case {
        int w, h;
        float match;
    } cases[] = {{1080, 1920, 0.25f},
                 {1080, 1542, 1.0f},
                 {1080, 1544, 0.25f},
                 {1536, 2048, 1.0f},
                 {1080, 2520, 0.25f}};
    for (auto& c : cases) {
        test::TempDir dir;
        dir.Write("UI/Canvas.json", R"({"name": "Canvas", "components": [{"type": "RectTransform"},
            {"type": "Canvas"}, {"type": "CanvasScaler", "matchWidthOrHeight": 0.25}, {"type": "CanvasAdpater"}]})");
        test::Harness h({.assets = dir.path()});
        h.platform().screen = {c.w, c.h};
        h.Step();
        Node* canvas = h.engine().Instantiate("UI/Canvas");
        ASSERT_NE(canvas->GetComponent<CanvasAdpater>(), nullptr) << "registered under its plain class name";
        EXPECT_FLOAT_EQ(canvas->GetComponent<CanvasScaler>()->matchWidthOrHeight, c.match)
            << c.w << "x" << c.h;
    }
}

TEST(CanvasAdpater, FollowsTheScreenWhenItChangesSize) {
    test::TempDir dir;
    dir.Write("UI/Canvas.json", R"({"name": "Canvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}, {"type": "CanvasScaler", "matchWidthOrHeight": 0.25}, {"type": "CanvasAdpater"}]})");
    test::Harness h({.assets = dir.path()});
    h.Step();
    const CanvasScaler* scaler = h.engine().Instantiate("UI/Canvas")->GetComponent<CanvasScaler>();
    for (const auto& [screen, match] : {std::pair{ScreenInfo{1536, 2048}, 1.0f},
                                        {ScreenInfo{1080, 1920}, 0.25f},
                                        {ScreenInfo{1600, 900}, 1.0f}}) {
        h.platform().screen = screen;
        h.Step();
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, match) << screen.width << "x" << screen.height;
    }
}

TEST(ScreenAdaptUtil, ScalesDesignLengthsOnlyWhenTheScreenIsNarrowerThanTheDesign) {
    test::Harness h;
    h.platform().screen = {1080, 1920};
    h.Step();
    // Portrait: r = 0.5625 < 1.777, so heights scale by d / r = 3.16; widths: r = 1.777 >= 0.5625.
    EXPECT_NEAR(ScreenAdaptUtil::LengthFromHeight(100.0f), 100.0f * (1920.0f / 1080) / (1080.0f / 1920),
                1e-3);
    EXPECT_FLOAT_EQ(ScreenAdaptUtil::LengthFromWidth(100.0f), 100.0f);
    // The integer form drops the fraction: 31.6 becomes 31.
    EXPECT_EQ(ScreenAdaptUtil::LengthFromHeight(10), 31);
    // Now the screen has exactly the design's shape. Equal ratios are not narrower, so neither
    // length is scaled.
    h.platform().screen = {1920, 1080};
    h.Step();
    EXPECT_FLOAT_EQ(ScreenAdaptUtil::LengthFromHeight(100.0f), 100.0f);
    EXPECT_FLOAT_EQ(ScreenAdaptUtil::LengthFromWidth(100.0f), 100.0f);
}

}  // namespace
}  // namespace qd
