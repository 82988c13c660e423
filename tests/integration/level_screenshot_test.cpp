// A laid-out level with a full tray in an offscreen SDL window: the tray pieces lie on screen,
// below the board, apart from each other, and are drawn. The picture is kept as
// "level_with_tray.png" in the test's working folder for a look.
#include <gtest/gtest.h>

#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "integration/sdl_fixture.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace qd {
namespace {

TEST(LevelScreenshot, TheTrayLiesOnScreenBelowTheBoardAndApart) {
    testing::GameInWindow game;
    ASSERT_NE(game.platform, nullptr) << "no offscreen window";
    ASSERT_TRUE(game.started);
    GameLoop& loop = *game.loop;
    SdlPlatform* platform = game.platform.get();
    Engine& e = game.engine();
    Board* board = Board::instance();
    ASSERT_NE(board, nullptr);
    // The widest pieces: a bar of five, a 3x3 square, a bar of four.
    board->SetDebugTrays(true, {8, 11, 6});
    GameManager::Instance().StartLevel(1);
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) loop.Frame();
    for (int i = 0; i < 30; ++i) loop.Frame();  // let the in-game screen settle
    const auto file = std::filesystem::current_path() / "level_with_tray.png";
    ASSERT_TRUE(platform->SaveScreenshot(file));
    testing::Picture shot(file);
    ASSERT_TRUE(shot.ok());

    Camera* cam = e.scene.MainCamera();
    const float pitch = board->Pitch();
    const Vec2 boardBottom =
        cam->WorldToScreen(board->Cell(0, 0)->sceneNode()->position() - Vec3{0, pitch / 2, 0});
    struct Seen {
        int slot;
        Vec2 centre;
        float half;  // half a block's size on screen
    };
    std::vector<Seen> blocks;
    for (Shape* s : board->FreeShapes())
        for (auto& b : s->m_blocks) {
            Node* n = b->sceneNode();
            const Vec2 c = cam->WorldToScreen(n->position());
            const Vec2 edge = cam->WorldToScreen(n->position() + Vec3{0.5f * n->LossyScale().x, 0, 0});
            blocks.push_back({s->posIndex, c, edge.x - c.x});
        }
    ASSERT_EQ(board->FreeShapes().size(), 3u);
    for (const Seen& b : blocks) {
        EXPECT_GE(b.centre.x - b.half, 0) << "slot " << b.slot;
        EXPECT_LE(b.centre.x + b.half, shot.width()) << "slot " << b.slot;
        EXPECT_LE(b.centre.y + b.half, shot.height()) << "slot " << b.slot;
        EXPECT_GT(b.centre.y - b.half, boardBottom.y) << "slot " << b.slot << " reaches into the board";
        const SDL_Color px = shot.At(static_cast<int>(b.centre.x), static_cast<int>(b.centre.y));
        EXPECT_GT(px.r + px.g + px.b, 0) << "a tray block is drawn";
        for (const Seen& o : blocks) {
            if (o.slot == b.slot) continue;
            EXPECT_GT(std::abs(o.centre.x - b.centre.x), b.half + o.half)
                << "slots " << b.slot << " and " << o.slot << " overlap";
        }
    }
}

}  // namespace
}  // namespace qd
