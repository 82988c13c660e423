// Placing pieces with real pointer events on the shipped levels.
#include <gtest/gtest.h>

#include "framework/resources/sound_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "support/game_harness.h"

namespace qd {
namespace {

TEST(Placement, ASingleCellCompletingTheBottomRowClearsItAndPaysOneCoin) {
    test::GameHarness game;
    ASSERT_TRUE(game.start()->Finished());
    Board& board = game.board();
    board.SetDebugTrays(true, {1, 1, 1, 1, 1, 1});
    game.StartLevel(3);  // its bottom row lacks one cell
    ASSERT_NE(game.TrayShape(0), nullptr);
    EXPECT_TRUE(board.Cell(0, 0)->isFill);
    EXPECT_FALSE(board.Cell(0, 4)->isFill);
    game.Place(0, 0, 4);
    EXPECT_EQ(GameManager::Instance().level.coinsEarned, 1);
    for (int c = 0; c < 9; ++c) EXPECT_FALSE(board.Cell(0, c)->isFill) << c;
    EXPECT_EQ(game.TrayShape(0), nullptr) << "the placed piece left the tray";
    EXPECT_EQ(board.PiecesLeft(), 2);
}

TEST(Placement, ADropOffTheBoardFliesTheShapeBack) {
    test::GameHarness game;
    Board& board = game.board();
    board.SetDebugTrays(true, {5, 5, 5});
    game.StartLevel(1);
    Shape* s = game.TrayShape(1);
    ASSERT_NE(s, nullptr);
    // Taken before the drag, since s points at the live shape and its position afterwards is what
    // gets compared.
    const Vec3 rest = s->node()->position();
    game.Place(1, 12, 4);
    ASSERT_EQ(game.TrayShape(1), s);
    EXPECT_EQ(s->node()->position(), rest);
    EXPECT_FLOAT_EQ(s->node()->localScale().x, board.ShapeDownScale());
    EXPECT_EQ(board.PiecesLeft(), 3);
}

}  // namespace
}  // namespace qd
