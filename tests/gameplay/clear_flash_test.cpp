// What a cleared tile shows while it shrinks away.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "gameplay/gameplay_fixture_game.h"

namespace qd {
namespace {

// Drops a single block into the last gap of the bottom row, then reads the eight blocks that
// already stood there, first right after the drop and again half a second later.
TEST(ClearFlash, ACompletedRowFlashesBrightOpaqueTilesThenTheyGo) {
    test::Content content;
    std::vector<std::string> pic(8, ".........");
    pic.push_back("########.");
    content.Level(1, pic, "4,1");
    test::Game game(content, {1, 1, 1});
    std::vector<BlockPtr> row;
    // The pointers are taken before the drop, so the blocks can still be inspected once the row
    // has cleared.
    for (int c = 0; c < 8; ++c) row.push_back(game.board().Cell(0, c)->targetBlock);
    game.Place(0, 0, 8);
    for (auto& b : row) {
        ASSERT_NE(b->behav(), nullptr) << "still shrinking";
        const SpriteRenderer* sp = b->behav()->sp;
        ASSERT_NE(sp->sprite.get(), nullptr);
        EXPECT_EQ(sp->sprite.get()->path, BlockBehav::kClearFlashSprite);
        EXPECT_EQ(sp->color, Color::White()) << "untinted and opaque, never black";
    }
    game.h().Wait(0.5);
    for (auto& b : row) EXPECT_EQ(b->behav(), nullptr);
}

}  // namespace
}  // namespace qd
