// The seeded random source and the per-frame input state.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/random.h"

namespace qd {
namespace {

TEST(Random, SameSeedSameDrawsAndRangesHoldTheirBounds) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        // For integers the upper bound is exclusive, so 10001 allows draws of 1 to 10000.
        const int x = a.Range(1, 10001);
        EXPECT_EQ(x, b.Range(1, 10001));
        differs |= x != c.Range(1, 10001);
        EXPECT_GE(x, 1);
        EXPECT_LE(x, 10000);
        const float f = a.Range(-2.0f, 3.0f);
        // The results are dropped, but b and c must draw as often as a; otherwise their sequences
        // would fall out of step and the next comparison with a would fail.
        b.Range(-2.0f, 3.0f);
        c.Range(-2.0f, 3.0f);
        EXPECT_GE(f, -2.0f);
        EXPECT_LE(f, 3.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its start";
    // Reversed bounds count as empty too.
    EXPECT_EQ(a.Range(5, 2), 5);
}

TEST(Random, SmallRangesAreUniform) {
    Random r(7);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) ++counts[r.Range(0, 3)];
    // The standard deviation of each count is about 82, so 400 is a wide margin, and the fixed
    // seed makes every run the same.
    for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}

TEST(Input, FlagsLastOneFrameAndAPressAndReleaseInOneFrameBothShow) {
    Input in;
    // Pushed events wait until BeginFrame, which turns them into the flags for that frame.
    in.PushDown({10, 20});
    in.BeginFrame();
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_EQ(in.PointerPosition(), (Vec2{10, 20}));
    in.PushMove({30, 20});
    in.BeginFrame();
    EXPECT_FALSE(in.PointerDown());
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_TRUE(in.PointerMoved());
    in.PushUp({30, 25});
    in.BeginFrame();
    EXPECT_TRUE(in.PointerUp());
    EXPECT_FALSE(in.PointerHeld());
    in.BeginFrame();
    EXPECT_FALSE(in.PointerUp());

    // Both events fall in one frame, so Down and Up show together while Held is already false.
    in.PushDown({1, 1});
    in.PushUp({1, 1});
    in.PushBack();
    in.BeginFrame();
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerUp());
    EXPECT_FALSE(in.PointerHeld());
    EXPECT_TRUE(in.BackKeyDown());
    in.PushUp({1, 1});  // a release without a press is ignored
    in.BeginFrame();
    EXPECT_FALSE(in.PointerUp());
}

}  // namespace
}  // namespace qd
