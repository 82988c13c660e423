// Clearing after a real drag and drop: which blocks go, which sounds play, the coins paid and the
// events raised, for lines, squares, ice and magnets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "framework/resources/obj_pool.h"
#include "gameplay/gameplay_fixture_game.h"
#include "gameplay/pointer_driver.h"
#include "services/analytics_log.h"

namespace qd {
namespace {

using ::testing::ElementsAreArray;

// Each table case is played through a started game: a level is written from a picture, one piece
// is dragged from the tray and dropped, and the board, sounds, coins and events are compared with
// what the case lists. The tests after the table cover moments that a single before and after
// picture cannot show. They step the pointer by hand to watch the preview, look into the pause
// before a magnet clearing, and drop a piece whose grid overhangs the board. Content has to be
// complete before the game is constructed, because the game starts on those files.
struct ClearCase {
    const char* name;
    int size;                         // board layout (9 or 10)
    std::vector<std::string> before;  // top row first
    // Goes to the level row as its success string. The leading numbers 4, 7 and 10 are the
    // positions of '*', 'M' and 'B' in kItemChars.
    const char* targets;
    std::vector<int> shapes;  // developer tray
    int slot, row, col;       // the drop
    // Zero where the clearing is expected at once; the magnet cases use 0.6 to outlast their
    // half-second pause.
    double wait;              // game time after the drop before the board is read
    std::vector<std::string> after;
    // Compared in order: an immediate clearing sounds before SetBlock, while a magnet clearing
    // sounds after it because it waits for the pause.
    std::vector<std::string> sounds;
    // Grows faster than the number of lines and squares cleared by one drop: one pays 1, a row
    // with a column pays 3, two rows with a square pay 6.
    int coins;
    std::vector<std::string> events;
};

const std::vector<std::string> kEmpty9(9, ".........");

// A picture with one cell changed (row 0 = the bottom row).
std::vector<std::string> With(std::vector<std::string> pic, int row, int col, char ch) {
    // Rows count from the bottom but the picture starts at the top, so row 8 of nine lines is
    // index 0. The picture is passed by value, which leaves the caller's copy as it was.
    pic[pic.size() - 1 - static_cast<size_t>(row)][static_cast<size_t>(col)] = ch;
    return pic;
}

std::vector<std::string> Rows(std::vector<std::string> top, int size) {
    // Three lines on a board of 9 get six empty ones above them. The picture must not have more
    // lines than `size`, since the unsigned subtraction would wrap around to a huge count.
    std::vector<std::string> out(static_cast<size_t>(size) - top.size(),
                                 std::string(static_cast<size_t>(size), '.'));
    out.insert(out.end(), top.begin(), top.end());
    return out;
}

// clang-format off
const ClearCase kCases[] = {
    {"ARowAndAColumnCrossingClearTheCrossingCellOnce", 9,
     {"....#....", "....#....", "....#....", "....#....", "....#....", "....#....", "....#....", "....#....",
      "####.####"},
     "4,1", {1, 1, 1}, 0, 0, 4, 0, kEmpty9, {"RemoveBlocks_line", "SetBlock"}, 3, {"coins 3"}},
    {"TwoRowsAndASquarePaySixAndPlayBothSounds", 9, Rows({"###......", ".########", ".########"}, 9), "4,1",
     {3, 1, 1}, 0, 0, 0, 0, kEmpty9, {"RemoveBlocks_squre", "RemoveBlocks_line", "SetBlock"}, 6, {"coins 6"}},
    {"AFullSquareClearsOnNineByNine", 9, Rows({"###......", "###......", ".##......"}, 9), "4,1", {1, 1, 1}, 0, 0, 0,
     0, kEmpty9, {"RemoveBlocks_squre", "SetBlock"}, 1, {"coins 1"}},
    {"AFullSquareClearsNothingOnTenByTen", 10, Rows({"###.......", "###.......", ".##......."}, 10), "4,1",
     {1, 1, 1}, 0, 0, 0, 0, Rows({"###.......", "###.......", "###......."}, 10), {"SetBlock"}, 0, {}},
    {"APlacementCompletingNothingPaysNothing", 9, Rows({"#.#......"}, 9), "4,1", {1, 1, 1}, 0, 0, 1, 0,
     Rows({"###......"}, 9), {"SetBlock"}, 0, {}},
    {"AStarUnderTwoIceLayersLosesOneAndStays", 9, Rows({"Z#######."}, 9), "4,1", {1, 1, 1}, 0, 0, 8, 0,
     Rows({"s........"}, 9), {"RemoveBlocks_line", "SetBlock"}, 1, {"coins 1"}},
    {"TheLastIceLayerCountsTheIceTarget", 9, Rows({"s#######."}, 9), "3,2,4,1", {1, 1, 1}, 0, 0, 8, 0,
     Rows({"*........"}, 9), {"RemoveBlocks_line", "SetBlock"}, 1, {"refresh", "coins 1"}},
    {"AStarLeavingTheBoardFliesToItsCounter", 9, Rows({"*#######."}, 9), "4,2", {1, 1, 1}, 0, 0, 8, 0, kEmpty9,
     {"RemoveBlocks_line", "SetBlock"}, 1, {"item Star", "coins 1"}},
    {"ABombClearedWhileCountingDownCountsForItsTarget", 9, Rows({"B#######."}, 9), "10,2", {1, 1, 1}, 0, 0, 8, 0,
     kEmpty9, {"RemoveBlocks_line", "SetBlock"}, 1, {"item Boom", "coins 1"}},
    {"TwoPlainMagnetsClearTheirColumnAfterThePause", 9,
     {".........", ".........", ".........", "....M....", "....#....", ".........", "....M....", ".........",
      "....#...."},
     "7,5", {1, 1, 1}, 0, 8, 0, 0.6, With(kEmpty9, 8, 0, '#'), {"SetBlock", "RemoveBlocks_line"}, 1,
     {"item Magnet", "item Magnet", "coins 1"}},
    {"AMagnetUnderIceDoesNotLink", 9, Rows({"M...m...."}, 9), "7,5", {1, 1, 1}, 0, 8, 8, 0.6,
     With(Rows({"M...m...."}, 9), 8, 8, '#'), {"SetBlock"}, 0, {}},
};
// clang-format on

class Clearing : public ::testing::TestWithParam<ClearCase> {};

TEST_P(Clearing, AfterADrop) {
    const ClearCase& c = GetParam();
    test::Content content;
    content.Level(1, c.before, c.targets, "", 1, {}, c.size);
    // The level's own size does not set the layout of the board prefab, so a board other than 9
    // needs this setting too, written before the game starts.
    if (c.size != 9) content.BoardSetting("boardType", c.size);
    test::Game game(content, c.shapes);
    // Confirms that the level loaded as drawn; otherwise a wrong start could pass for a wrong
    // clearing.
    ASSERT_THAT(test::Picture(game.board()), ElementsAreArray(c.before));
    game.Place(c.slot, c.row, c.col);
    game.h().Wait(c.wait);
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(c.after));
    EXPECT_THAT(game.Sounds(), ElementsAreArray(c.sounds));
    EXPECT_EQ(game.Coins(), c.coins);
    EXPECT_THAT(game.events, ElementsAreArray(c.events));
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Drops, Clearing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Clearing, WithNoScreenListeningAClearStillPaysAndItsItemsStillGo) {
    test::Content content;
    content.Level(1, Rows({"*#######."}, 9), "4,2");
    test::Game game(content, {1, 1, 1});
    GameResponse& events = GameResponse::Instance();
    events.OnMoveItemToTargetPos.Clear();
    events.OnMoveCoinToTargetPos.Clear();
    const int before = PlayerDataMgr::Instance().UserData().coin;
    NodeRef star(game.board().Cell(0, 0)->targetBlock->sceneNode());
    game.Place(0, 0, 8);
    game.h().Step();
    EXPECT_EQ(PlayerDataMgr::Instance().UserData().coin, before + 1) << "the clearing paid its coin";
    EXPECT_FALSE(star) << "the collected star left the scene";
    EXPECT_EQ(game.Target(ItemType::Star), 1);
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(kEmpty9));
}

TEST(Clearing, TheWinningClearsCoinsAreInTheBalanceTheFinishReports) {
    test::Content content;
    content.Level(1, Rows({"*#######."}, 9), "4,1");
    test::Game game(content, {1, 1, 1});
    const int before = PlayerDataMgr::Instance().UserData().coin;
    game.Place(0, 0, 8);
    ASSERT_TRUE(game.board().GameFinished());
    const SentEvent* finish = nullptr;
    for (const SentEvent& e : AnalyticsLog::Instance().events())
        if (e.name == "s_stage_finish") finish = &e;
    ASSERT_NE(finish, nullptr);
    auto param = [&](const char* key) {
        for (auto& [k, v] : finish->params)
            if (k == key)
                if (const int* n = std::get_if<int>(&v)) return *n;
        return -1;
    };
    EXPECT_EQ(param("s_get_gold"), 1);
    EXPECT_EQ(param("s_gold_num"), before + 1) << "the balance after the winning clear";
}

// ---- the preview while a piece is held

float AlphaOn(Board& board, int row, int col) {
    // The cell must hold a block, because targetBlock is dereferenced unchecked.
    return board.Cell(row, col)->targetBlock->behav()->sp->color.a;
}

TEST(Preview, HighlightsTheLineThatWouldClearAndClearsTheHighlightWhenMovedOn) {
    test::Content content;
    // Row 0 lacks two cells; above it lone gaps only, so the 3x3 piece fits nowhere.
    std::vector<std::string> pic;
    for (int r = 8; r >= 1; --r) {
        std::string line;
        // Gaps lie three apart along rows and columns, for example columns 2, 5 and 8 in row 1.
        // Every row above the bottom one therefore stays incomplete, and filling (0,7) and (0,8)
        // completes row 0 alone.
        for (int c = 0; c < 9; ++c) line += (r + c) % 3 == 0 ? '.' : '#';
        pic.push_back(line);
    }
    pic.push_back("#######..");
    content.Level(1, pic, "4,1");
    test::Game game(content, {2, 11, 1});
    Board& board = game.board();
    // Dims the pieces that fit nowhere. From here three alphas matter: 0.5 is dimmed, 0.8
    // highlighted and 1.0 plain.
    board.PreCheckShapeMatch();
    ASSERT_FLOAT_EQ(game.Alpha(1), 0.5f);
    Input& in = game.h().engine().input;
    Shape* bar = game.h().TrayShape(0);
    Vec2 press;
    ASSERT_TRUE(PointerDriver::PiecePressPoint(0, &press));
    in.PushDown(press);
    game.h().Step();
    in.PushMove(PointerDriver::DropPoint(*bar, 0, 7));
    game.h().Step();
    for (int c = 0; c < 7; ++c) EXPECT_FLOAT_EQ(AlphaOn(board, 0, c), 0.8f) << c;
    for (auto& b : bar->m_blocks)
        EXPECT_FLOAT_EQ(b->behav()->sp->color.a, 0.8f) << "the held piece's own blocks";
    EXPECT_TRUE(board.Cell(0, 7)->behav()->sp->enabled()) << "the landing cells are shaded";
    EXPECT_FALSE(board.Cell(0, 7)->isFill) << "the preview takes the piece off again";
    EXPECT_FLOAT_EQ(AlphaOn(board, 1, 0), 1.0f) << "a row that stays is not highlighted";
    // (4 + 4) % 3 is 2, so (4,4) holds a block, and that is enough to reject the bar.
    in.PushMove(PointerDriver::DropPoint(*bar, 4, 4));  // onto filled cells: no fit
    game.h().Step();
    for (int c = 0; c < 7; ++c) EXPECT_FLOAT_EQ(AlphaOn(board, 0, c), 1.0f) << c;
    for (auto& b : bar->m_blocks) EXPECT_FLOAT_EQ(b->behav()->sp->color.a, 1.0f);
    EXPECT_FALSE(board.Cell(0, 7)->behav()->sp->enabled());
    // Letting go over the same spot must send the piece back to its tray position, with the return
    // sound as the only one.
    in.PushUp(PointerDriver::DropPoint(*bar, 4, 4));
    game.h().Step();
    EXPECT_THAT(game.Sounds(), ElementsAreArray({"ReturnBlock"}));
    EXPECT_EQ(bar->node()->position(), bar->originalPos);
    EXPECT_FLOAT_EQ(game.Alpha(1), 0.5f) << "the dimmed piece stays dimmed";

    // Dragging the dimmed piece keeps it dimmed: an un-highlight leaves a dimmed block alone.
    game.Place(1, 4, 4);
    EXPECT_FLOAT_EQ(game.Alpha(1), 0.5f);
}

TEST(MagnetPause, ARestartDuringThePauseDropsThePendingClearing) {
    test::Content content;
    const std::vector<std::string> pic = {".........", ".........", ".........", "....M....", ".........",
                                          ".........", "....M....", ".........", "........."};
    content.Level(1, pic, "7,5");
    test::Game game(content, std::vector<int>(9, 1));
    // The corner cell is far from the magnets and completes nothing itself, so whatever clears
    // later comes from the link in column 4.
    game.Place(0, 8, 0);
    EXPECT_EQ(game.board().PiecesLeft(), 3) << "the rest of the drop waits for the pause";
    GameManager::Instance().RestartGame();
    // Longer than the half-second pause, so a clearing left over from before the restart would
    // have run by now and shown up in the picture or the coins.
    game.h().Wait(1);
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(pic)) << "the fresh level keeps its magnets";
    EXPECT_EQ(game.board().PiecesLeft(), 3);
    EXPECT_EQ(game.Coins(), 0);
}

TEST(MagnetPause, TheColumnEffectShowsBetweenTheMagnetsAndTheColumnGoesAfterHalfASecond) {
    test::Content content;
    // The magnets stand in rows 5 and 2. The block in row 1 lies outside that span, which tells
    // the reach of the effect apart from the reach of the clearing.
    const std::vector<std::string> pic = {".........", ".........", ".........", "....M....", ".........",
                                          ".........", "....M....", "....#....", "........."};
    content.Level(1, pic, "7,5");
    test::Game game(content, std::vector<int>(9, 1));
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("Magnet");
    ASSERT_NE(pool, nullptr);
    game.Place(0, 8, 0);
    std::vector<float> rows;
    for (auto& ref : pool->m_UsingList)
        if (Node* n = ref.get()) {
            EXPECT_FLOAT_EQ(n->localRotation(), 0) << "a column shows the turned template";
            EXPECT_FLOAT_EQ(n->position().x, game.CellWorld(0, 4).x);
            rows.push_back(n->position().y);
        }
    // The order of the pool's list is not relied on; sorting by height lines the effects up with
    // rows 2 to 5.
    std::sort(rows.begin(), rows.end());
    // Has to be an ASSERT, since the loop below indexes four entries.
    ASSERT_EQ(rows.size(), 4u) << "rows 2 to 5, both magnets included";
    for (int r = 2; r <= 5; ++r)
        EXPECT_FLOAT_EQ(rows[static_cast<size_t>(r - 2)], game.CellWorld(r, 4).y) << r;
    // The two waits fall on either side of the half-second pause: at 0.3 the column still stands,
    // at 0.6 it is gone.
    game.h().Wait(0.3);
    EXPECT_NE(game.board().Cell(5, 4)->targetBlock, nullptr) << "still waiting";
    game.h().Wait(0.3);
    EXPECT_EQ(game.board().Cell(5, 4)->targetBlock, nullptr);
    EXPECT_EQ(game.board().Cell(1, 4)->targetBlock, nullptr) << "the whole column goes";
}

TEST(Placement, OnlyTheRealBlocksOfAPieceAreTestedSoAnEmptyCornerMayHangOffTheBoard) {
    test::Content content;
    // The grid reads top row first as ..#, ..#, .## and so has blocks in its columns 1 and 2
    // alone.
    content.ShapeFile(20, 3, {0, 0, 1, 0, 0, 1, 0, 1, 1}, 2, 5, 6);  // an L, its left column empty
    content.Level(1, kEmpty9, "4,1");
    test::Game game(content, {20, 1, 1});
    // With the grid's left edge at column -1, its columns 1 and 2 land on board columns 0 and 1.
    // The blocks end up at (0,0), (0,1), (1,1) and (2,1).
    game.Place(0, 0, -1);
    std::vector<std::string> after = kEmpty9;
    after = With(With(With(With(after, 0, 0, '#'), 0, 1, '#'), 1, 1, '#'), 2, 1, '#');
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(after));
    EXPECT_THAT(game.Sounds(), ElementsAreArray({"SetBlock"}));
}

}  // namespace
}  // namespace qd
