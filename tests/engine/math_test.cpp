/*
 * Checks that an inverted affine transform brings a point back, and that colours survive a round
 * trip through hex text while malformed strings are refused.
 */
#include "engine/math.h"

#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(Affine, InverseUndoesTrs) {
    const Affine m = Affine::Trs({3, -2, 1}, 30, {2, 0.5f, 1});
    const Vec3 p{1.5f, 4, 2};
    const Vec3 back = m.Inverse().Apply(m.Apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);
    EXPECT_NEAR(back.z, p.z, 1e-5);
}

TEST(Color, ParsesHexAndRejectsJunk) {
    Color c;
    ASSERT_TRUE(Color::Parse("#ff800080", &c));
    EXPECT_FLOAT_EQ(c.r, 1);
    EXPECT_NEAR(c.g, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(c.ToHex(), "#ff800080");
    // Empty, no leading #, too few digits, non-hex digits, and nine digits.
    for (const char* bad : {"", "ff8000", "#ff80", "#gg0000", "#ff8000801"})
        EXPECT_FALSE(Color::Parse(bad, &c)) << bad;
}

}  // namespace
}  // namespace qd
