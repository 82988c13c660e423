// The natural size of a picture, read from an SVG's root tag or a PNG's header: the sizes the
// game lays sprites out by, and what a broken or hostile file gets instead.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets.h"
#include "support/harness.h"

namespace qd {
namespace {

struct SvgCase {
    const char* text;
    bool ok;
    float w, h;
};

TEST(PictureSize, SvgRootTag) {
    // clang-format off
    const SvgCase cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60" viewBox="0 0 10 6">)", true, 100, 60},
        {R"(<svg width='8px' height=' 9 '/>)", true, 8, 9},
        {"<svg\n\twidth=\"2.5\"\r\n height = \"1e2\">", true, 2.5f, 100},
        {R"(<svg width=".5" height="5.">)", true, 0.5f, 5},
        {R"(<svg width="1.5E+1" height="2e-0">)", true, 15, 2},
        // no usable width and height: the viewBox's size, commas or spaces
        {R"(<svg viewBox="0,0,30,40">)", true, 30, 40},
        {R"(<svg viewBox=" -5 -5 , 12 7 ">)", true, 12, 7},
        {R"(<svg width="10mm" height="20mm" viewBox="0 0 5 6">)", true, 5, 6},
        {R"(<svg width="100%" height="50" viewBox="0 0 4 3">)", true, 4, 3},
        {R"(<svg width="-3" height="4" viewBox="0 0 1 2">)", true, 1, 2},
        {R"(<svg width="1e39" height="5" viewBox="0 0 7 8">)", true, 7, 8},
        // the prolog before the root
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg>\n<svg width=\"3\" height=\"4\">", true, 3, 4},
        // a look-alike attribute is not the size
        {R"(<svg stroke-width="3" height="9" width="8">)", true, 8, 9},
        // no size at all, or only relative units
        {R"(<svg>)", false, 0, 0},
        {R"(<svg width="100%" height="100%">)", false, 0, 0},
        {R"(<svg width="10em" height="10em">)", false, 0, 0},
        {R"(<svg viewBox="0 0 -5 5">)", false, 0, 0},
        {R"(<svg viewBox="0 0 5">)", false, 0, 0},
        {R"(<svg viewBox="0 0 5 5 5">)", false, 0, 0},
        {R"(<svg viewBox="0 0 5,,5">)", false, 0, 0},
        // numbers that are no plain decimal, or too big to be a picture
        {R"(<svg width="inf" height="nan">)", false, 0, 0},
        {R"(<svg width="0x10" height="10">)", false, 0, 0},
        {R"(<svg width="+5" height="10">)", false, 0, 0},
        {R"(<svg width="1e" height="10">)", false, 0, 0},
        {R"(<svg width="." height="-">)", false, 0, 0},
        {R"(<svg width="1e-50" height="5" viewBox="0 0 7 8">)", true, 7, 8},
        {R"(<svg width="1e30" height="5">)", false, 0, 0},
        {R"(<svg width="70000" height="5">)", false, 0, 0},
        {R"(<svg viewBox="0 0 1e9 1e9">)", false, 0, 0},
        // cut off, or not well formed
        {R"(<svg width="10" height="20)", false, 0, 0},
        {R"(<svg width="10" height="20")", false, 0, 0},
        {R"(<svg width=10 height=20>)", false, 0, 0},
        {R"(<svg width="10"height="20">)", false, 0, 0},
        {R"(<svg width="8" width="9" height="9">)", false, 0, 0},
        {R"(<svg width="1<0" height="20">)", false, 0, 0},
        {"<?xml version=\"1.0\"", false, 0, 0},
        {"<!-- <svg width=\"1\" height=\"1\">", false, 0, 0},
        // the root is something else
        {R"(<svgx width="10" height="20">)", false, 0, 0},
        {R"(<!-- <svg width="1" height="1"> --><rect/>)", false, 0, 0},
        {R"(<html><svg width="1" height="1">)", false, 0, 0},
        {"", false, 0, 0},
    };
    // clang-format on
    for (const SvgCase& c : cases) {
        float w = -1, h = -1;
        EXPECT_EQ(AssetStore::ReadSvgSize(c.text, &w, &h), c.ok) << c.text;
        EXPECT_EQ(w, c.ok ? c.w : -1) << c.text;
        EXPECT_EQ(h, c.ok ? c.h : -1) << c.text;
    }
}

TEST(PictureSize, FilesPngAndSvg) {
    test::TempDir dir;
    auto write = [&](const char* name, const std::string& bytes) { return dir.Write(name, bytes); };
    auto png = [](uint32_t w, uint32_t h) {
        std::string s = "\x89PNG\r\n\x1a\n";
        s += std::string("\0\0\0\x0dIHDR", 8);
        for (uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
        return s;
    };
    float w = -1, h = -1;
    EXPECT_TRUE(AssetStore::ReadPictureSize(write("a.png", png(640, 480)), &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    w = h = -1;
    EXPECT_FALSE(AssetStore::ReadPictureSize(write("zero.png", png(0, 480)), &w, &h));
    EXPECT_FALSE(AssetStore::ReadPictureSize(write("huge.png", png(0x7fffffff, 2)), &w, &h));
    EXPECT_FALSE(AssetStore::ReadPictureSize(write("cut.png", png(640, 480).substr(0, 20)), &w, &h));
    EXPECT_EQ(w, -1);
    // a root tag that never closes within what is read: refused, not read to the end of the file
    EXPECT_FALSE(AssetStore::ReadPictureSize(
        write("long.svg", "<svg width=\"1\" height=\"1\" data-x=\"" + std::string(1 << 20, 'x') + "\">"), &w,
        &h));
    EXPECT_TRUE(
        AssetStore::ReadPictureSize(write("b.svg", "<svg width=\"7\" height=\"5\"><rect/></svg>"), &w, &h));
    EXPECT_EQ(w, 7);
    EXPECT_FALSE(AssetStore::ReadPictureSize(dir.path() / "missing.svg", &w, &h));
}

}  // namespace
}  // namespace qd
