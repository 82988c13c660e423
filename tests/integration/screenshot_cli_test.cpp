// The game binary's --screenshot: run offscreen, the written PNG is checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "integration/sdl_fixture.h"

namespace qd {
namespace {

using qd::testing::Picture;
using qd::testing::TempAssets;

struct RunResult {
    int status;
    std::string errors;
};

RunResult Quadrille(const std::string& args, const std::filesystem::path& dir) {
    const auto log = dir / "stderr.txt";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                            std::string(QUADRILLE_BINARY) + "' --data-dir '" + (dir / "data").string() +
                            "' " + args + " 2>'" + log.string() + "'";
    const int raw = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

TEST(Screenshot, TheWindowTakesTheSizeAsked) {
    TempAssets dir;
    const auto png = dir.dir() / "tall.png";
    const RunResult run =
        Quadrille("--window 540x1260 --frames 5 --screenshot '" + png.string() + "'", dir.dir());
    ASSERT_EQ(run.status, 0) << run.errors;
    Picture shot(png);
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(shot.width(), 540);
    EXPECT_EQ(shot.height(), 1260);
    for (const char* bad :
         {"540", "540x", "x960", "99x960", "540x8193", "540x960x2", "-540x960", "540 x960"}) {
        const RunResult refused = Quadrille(std::string("--window '") + bad + "' --frames 1", dir.dir());
        EXPECT_GT(refused.status, 100) << bad;
    }
}

TEST(Screenshot, TheGameShowsTheBoardAfterStartUp) {
    TempAssets dir;
    const auto png = dir.dir() / "board.png";
    const RunResult run = Quadrille("--frames 30 --screenshot '" + png.string() + "'", dir.dir());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    Picture shot(png);
    ASSERT_TRUE(shot.ok());
    ASSERT_EQ(shot.width(), 540);
    ASSERT_EQ(shot.height(), 960);
    // A first start uses the second skin. The 9 x 9 grid's centre is 1 unit (50 px) above the
    // middle; cells are 50 px at a pitch of 55 px, the 3 x 3 squares shaded alternately. The
    // start screen lies over the middle of the board, so the cells looked at are at its sides.
    // Light maple cells, a darker maple square, and a groove of the tray between cells.
    EXPECT_EQ(shot.Hex(50, 210), "#f1dcb2") << "the top left cell";
    EXPECT_EQ(shot.Hex(50, 375), "#e4c48e") << "the first cell of the next square down";
    EXPECT_EQ(shot.Hex(490, 650), "#f1dcb2") << "the bottom right cell";
    EXPECT_EQ(shot.Hex(77, 210), "#d6af75") << "the gap between two cells";
}

TEST(Screenshot, AKnownSceneFromAnotherAssetFolder) {
    TempAssets dir;
    dir.Write("Scenes/Main.json", R"({"name": "Scene", "children": [
        {"name": "Camera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographicSize": 9.6, "background": "#000000"}]},
        {"name": "Square", "position": [-4, -6, 0],
         "components": [{"type": "SpriteRenderer", "sprite": "Square", "color": "#ffffff80"}]}]})");
    dir.Write(
        "Square.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100" fill="#40c080"/></svg>)");
    const auto png = dir.dir() / "known.png";
    const RunResult run = Quadrille(
        "--assets '" + dir.dir().string() + "' --frames 3 --screenshot '" + png.string() + "'", dir.dir());
    ASSERT_EQ(run.status, 0) << run.errors;
    Picture shot(png);
    ASSERT_TRUE(shot.ok());
    // One unit (50 px) centred at world (-4, -6): screen (70, 780), tinted to half alpha.
    EXPECT_EQ(shot.Hex(70, 780), "#206040");
    EXPECT_EQ(shot.Hex(70 + 20, 780 - 20), "#206040");
    EXPECT_EQ(shot.Hex(70 + 30, 780), "#000000");
    EXPECT_EQ(shot.Hex(70, 780 - 30), "#000000");
}

TEST(Screenshot, AHeadlessRunHasNoPictureToWrite) {
    TempAssets dir;
    const auto png = dir.dir() / "none.png";
    const RunResult run = Quadrille("--headless --frames 2 --screenshot '" + png.string() + "'", dir.dir());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("--screenshot needs a window"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace qd
