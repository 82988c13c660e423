// Hammer, bombs, colours, dimming, failure, next level, revival and the saved board, through real
// drops and the game manager's calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/gameplay_fixture_game.h"
#include "screens/panel_start/panel_start.h"
#include "services/analytics_log.h"

namespace qd {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Tests draw a start board as strings, register it as a level in a Content, build a Game on it and
// then act through drops or GameManager calls. Afterwards they compare the board picture, targets,
// events, sounds or analytics. The level must be registered before the Game is built, because the
// Game's constructor already starts it. Targets are written as pairs of item type and count, so
// "3,2,4,2" asks for two NormalIce2 and two Star.
std::vector<std::string> Blank(int size = 9) {
    return std::vector<std::string>(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
}

// (row 0 = bottom)
std::vector<std::string>& Set(std::vector<std::string>& pic, int row, int col, char ch) {
    // The first string is the top row, so rows are turned over: on a 9x9 picture row 0 is string
    // 8. There is no range check; row and col must lie inside the picture.
    pic[pic.size() - 1 - static_cast<size_t>(row)][static_cast<size_t>(col)] = ch;
    return pic;
}

// Filled except where (row + col) % 3 == 0: no line is full and no 3x3 piece fits anywhere.
std::vector<std::string> Lattice() {
    // Each row, column and aligned square has three gaps, so one or two can be filled without
    // clearing anything. Row 0 is open at columns 0, 3 and 6, row 1 at 2, 5 and 8, row 2 at 1, 4
    // and 7.
    auto pic = Blank();
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) Set(pic, r, c, (r + c) % 3 == 0 ? '.' : '#');
    return pic;
}

// The analytics events of one name.
std::vector<SentEvent> Sent(const std::string& name) {
    std::vector<SentEvent> out;
    for (auto& e : AnalyticsLog::Instance().events())
        if (e.name == name) out.push_back(e);
    return out;
}

// A missing key or a value that is not an int throws, so the test fails instead of comparing a
// default.
int IntParam(const SentEvent& e, const std::string& key) {
    for (auto& [k, v] : e.params)
        if (k == key) return std::get<int>(v);
    throw std::runtime_error("no parameter " + key);
}

// Harmless single-cell drops: top corners of an otherwise empty top area.
constexpr std::pair<int, int> kSpots[] = {{8, 0}, {8, 2}, {8, 6}, {8, 8}, {7, 1},
                                          {7, 7}, {6, 0}, {6, 8}, {7, 3}};

// ---- hammer

TEST(Hammer, OnACornerBreaksOnlyTheFourOnBoardCells) {
    test::Content content;
    auto pic = Blank();
    Set(pic, 0, 0, '#'), Set(pic, 0, 1, '#'), Set(pic, 1, 0, '#'), Set(pic, 1, 1, 'i'), Set(pic, 2, 2, '#');
    // The target asks for a star and none is laid, so the blow cannot win the level.
    content.Level(1, pic, "4,1");
    test::Game game(content, {1, 1, 1});
    // The hammer covers the 3x3 area around the cell, here rows and columns -1 to 1, of which only
    // 0 and 1 exist. (2, 2) lies just outside and must survive.
    EXPECT_TRUE(GameManager::Instance().HammerBlocks(game.CellWorld(0, 0)));
    auto after = Blank();
    Set(after, 2, 2, '#');
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(after))
        << "the hammer strips ice and removes at once";
    EXPECT_THAT(game.Sounds(), ElementsAre()) << "a hammer blow plays no clearing sound";
    EXPECT_EQ(game.Coins(), 0);
}

TEST(Hammer, OffTheBoardAnswersFalseOverAnEmptyAreaTrue) {
    test::Content content;
    auto pic = Blank();
    Set(pic, 8, 8, '#');
    content.Level(1, pic, "4,1");
    test::Game game(content, {1, 1, 1});
    const Vec3 cell = game.CellWorld(0, 0);
    // HammerBlocks takes a world position, so the miss is made by moving five units left of cell
    // (0, 0). The next call has no block in reach: the answer tells whether the board was hit, not
    // whether something was removed.
    EXPECT_FALSE(GameManager::Instance().HammerBlocks(cell - Vec3{5, 0, 0}));
    EXPECT_TRUE(GameManager::Instance().HammerBlocks(game.CellWorld(4, 4)));
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(pic));
}

TEST(Hammer, RemovesAnItemUnderTwoIceLayersAndCountsOneIce) {
    test::Content content;
    auto pic = Blank();
    Set(pic, 4, 4, 'Z');
    content.Level(1, pic, "3,2,4,2");
    test::Game game(content, {1, 1, 1});
    EXPECT_TRUE(GameManager::Instance().HammerBlocks(game.CellWorld(4, 4)));
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(Blank()));
    // Both targets start at two. One blow takes both layers but counts them as a single ice, and
    // collects the star beneath.
    EXPECT_EQ(game.Target(ItemType::NormalIce2), 1);
    EXPECT_EQ(game.Target(ItemType::Star), 1);
    EXPECT_THAT(game.events, ElementsAre("refresh", "item Star"));
}

TEST(Hammer, AfterTheLevelEndedAnswersFalse) {
    test::Content content;
    auto pic = Blank();
    Set(pic, 4, 4, '*');
    content.Level(1, pic, "4,1");
    test::Game game(content, {1, 1, 1});
    EXPECT_TRUE(GameManager::Instance().HammerBlocks(game.CellWorld(4, 4)));
    EXPECT_TRUE(game.board().GameFinished()) << "the hammer collected the last star";
    // The position is the one that just succeeded, so only the ended level can explain the false
    // answer.
    EXPECT_FALSE(GameManager::Instance().HammerBlocks(game.CellWorld(4, 4)));
}

// ---- bombs

TEST(Bombs, ALaidBombCountsDownFromFiveAndExplodesAtTheFifthDrop) {
    test::Content content;
    auto pic = Blank();
    // Off the aligned squares, so that the stars around the bomb never clear as a square.
    for (int r = 3; r <= 5; ++r)
        for (int c = 4; c <= 6; ++c) Set(pic, r, c, '*');
    Set(pic, 4, 5, 'B');
    // As many stars as lie on the board: no tray piece brings another.
    content.Level(1, pic, "10,1,4,8");
    test::Game game(content, std::vector<int>(30, 1));
    const BlockPtr bomb = game.board().Cell(4, 5)->targetBlock;
    ASSERT_EQ(bomb->m_blockBehav->boomNumber, 5);
    for (int i = 0; i < 4; ++i) {
        game.Drop(kSpots[i].first, kSpots[i].second);
        EXPECT_EQ(bomb->m_blockBehav->boomNumber, 4 - i) << "after drop " << i + 1;
        EXPECT_EQ(game.board().Cells().BombStep(4, 5), 4 - i);
    }
    game.MarkSounds();
    game.Drop(kSpots[4].first, kSpots[4].second);
    auto after = Blank();
    for (int i = 0; i < 5; ++i) Set(after, kSpots[i].first, kSpots[i].second, '#');
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(after));
    EXPECT_EQ(game.Target(ItemType::Boom), 1) << "an exploded bomb never counts";
    EXPECT_EQ(game.Target(ItemType::Star), 0) << "the blast collects the eight stars around it";
    EXPECT_EQ(std::count(game.events.begin(), game.events.end(), "item Star"), 8);
    EXPECT_THAT(game.Sounds(), ElementsAre("SetBlock")) << "a blast plays no clearing sound";
    EXPECT_EQ(game.Coins(), 0);
    EXPECT_FALSE(game.board().GameFinished()) << "the bomb target is still open";
}

TEST(Bombs, ABombFreedFromIceCountsDownFromSix) {
    test::Content content;
    auto pic = Blank();
    // Row 4 full but for its last cell: the drop there clears it and peels the bomb's ice.
    for (int c = 0; c < 8; ++c) Set(pic, 4, c, c == 4 ? 'b' : '#');
    content.Level(1, pic, "3,5,4,1");
    test::Game game(content, std::vector<int>(30, 1));
    const BlockPtr bomb = game.board().Cell(4, 4)->targetBlock;
    EXPECT_EQ(game.board().Cells().BombStep(4, 4), 5) << "ice-bound, it waits";
    game.Drop(4, 8);
    ASSERT_EQ(bomb->GetItemType(), ItemType::Boom);
    EXPECT_EQ(game.board().Cell(4, 4)->targetBlock, bomb) << "peeled, not removed";
    EXPECT_EQ(game.board().Cell(4, 0)->targetBlock, nullptr) << "the rest of the row cleared";
    EXPECT_EQ(game.board().Cells().BombStep(4, 4), 5) << "freed at 6, then the drop's own countdown";
    EXPECT_EQ(bomb->m_blockBehav->boomNumber, 5);
    for (int i = 0; i < 4; ++i) {
        game.Drop(kSpots[i].first, kSpots[i].second);
        EXPECT_EQ(bomb->m_blockBehav->boomNumber, 4 - i) << "after drop " << i + 1;
    }
    EXPECT_EQ(game.board().Cell(4, 4)->targetBlock, bomb);
    game.Drop(kSpots[4].first, kSpots[4].second);
    EXPECT_EQ(game.board().Cell(4, 4)->targetBlock, nullptr) << "exploded at the sixth drop after its thaw";
    EXPECT_EQ(game.Target(ItemType::NormalIce2), 4);
}

TEST(Bombs, AnExplosionWinningALevelWhereNothingFitsIsASuccessOnly) {
    test::Content content;
    auto pic = Lattice();
    // (0, 0) is a gap of the lattice, which the bomb fills; (1, 1) is a filled cell, which the
    // star replaces.
    Set(pic, 0, 0, 'B');
    Set(pic, 1, 1, '*');
    content.Level(1, pic, "4,1", "", 1, {{0, 0, 1}});
    test::Game game(content, {1, 11, 11, 1, 1, 1});
    test::Logs logs;
    // Row 0 keeps a gap at column 6, so this drop clears no line. It takes the bomb from 1 to 0,
    // and the blast collects the star at (1, 1) and meets the target. Only the corner opens, too
    // little for the two 3x3 pieces left, so a check for moves after the win would report a
    // failure.
    game.Drop(0, 3);
    EXPECT_TRUE(game.board().GameFinished());
    const auto finishes = Sent("s_stage_finish");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(IntParam(finishes[0], "s_success"), 1);
    EXPECT_EQ(logs.Count("Fail!!!!!!!!!!!!!!!!!!!!!!"), 0);
    EXPECT_EQ(game.board().PiecesLeft(), 2) << "no step after the win ran";
}

TEST(Bombs, ABombOnlyLevelDropsBombsOntoPlainBlocksAtItsBombRounds) {
    for (bool plain : {true, false}) {
        test::Content content;
        auto pic = Blank();
        if (plain) Set(pic, 4, 4, '#');
        content.Level(1, pic, "10,2");
        test::Game game(content, {});
        test::Logs logs;
        Board& board = game.board();
        for (int round = 2; round <= 4; ++round) {
            for (Shape* s : board.FreeShapes()) {
                EXPECT_EQ(s->CurrentItemType(), ItemType::Empty) << "bombs never come on the tray";
                s->node()->Destroy();
            }
            board.GenerateShape(false, false, false);
        }
        // The first bomb round is round 3 or 4 of a level.
        const BlockPtr& b = board.Cell(4, 4)->targetBlock;
        if (plain) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetItemType(), ItemType::Boom);
            EXPECT_EQ(board.Cells().BombStep(4, 4), 5);
        } else {
            EXPECT_GE(logs.Count("放置炸弹失败"), 1u) << "no plain block to turn";
        }
    }
}

// ---- availability and the end of a level

TEST(Availability, APieceThatFitsNowhereIsDimmedAndUndimmedWhenRoomIsMade) {
    test::Content content;
    content.Level(1, Lattice(), "4,1");
    test::Game game(content, {11, 1, 1});
    // Place names slot 1 because Drop would take the first filled slot, the 3x3 piece. The single
    // cell fills the gap at (0, 0) and clears nothing, as row 0 is still open at columns 3 and 6.
    game.Place(1, 0, 0);
    EXPECT_FLOAT_EQ(game.Alpha(0), 0.5f);
    EXPECT_FLOAT_EQ(game.Alpha(2), 1.0f);
    EXPECT_FALSE(game.board().GameFinished()) << "one piece still fits";
    // This opens rows 3 to 5 of columns 3 to 5, just the room a 3x3 piece needs. No drop follows,
    // so the hammer call itself has to bring the tray's opacity up to date.
    ASSERT_TRUE(GameManager::Instance().HammerBlocks(game.CellWorld(4, 4)));
    EXPECT_FLOAT_EQ(game.Alpha(0), 1.0f) << "the hammer made room for the 3x3 piece";
}

TEST(Availability, TheRefilledTrayIsJudgedAndFailsAtOnce) {
    test::Content content;
    content.Level(1, Lattice(), "4,1");
    // Two trays: three single cells to play, then three 3x3 pieces for which the lattice has no
    // room.
    test::Game game(content, {1, 1, 1, 11, 11, 11});
    test::Logs logs;
    // The three drops fill gaps in different rows, columns and squares, so each of these keeps two
    // gaps and nothing is cleared.
    game.Drop(0, 0);
    game.Drop(1, 5);
    EXPECT_FALSE(game.board().GameFinished());
    game.Drop(2, 7);
    EXPECT_TRUE(game.board().GameFinished());
    EXPECT_EQ(logs.Count("Fail!!!!!!!!!!!!!!!!!!!!!!"), 1);
    const auto finishes = Sent("s_stage_finish");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(IntParam(finishes[0], "s_success"), 0);
    EXPECT_EQ(game.board().PiecesLeft(), 3);
    for (int slot = 0; slot < 3; ++slot) EXPECT_FLOAT_EQ(game.Alpha(slot), 0.5f) << slot;
    game.h().Wait(1.6);
    EXPECT_THAT(game.Sounds(), ::testing::Contains("NoMoreMoves"));

    // The revival: the same board, a fresh relief tray, playing again.
    const auto before = test::Picture(game.board());
    const int round = LevelMgr::Instance().CurrentRound();
    GameManager::Instance().ContinueLevel();
    EXPECT_EQ(LevelMgr::Instance().CurrentRound(), round + 1) << "a revival counts a round";
    EXPECT_FALSE(game.board().GameFinished());
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(before));
    EXPECT_EQ(game.board().FreeShapes().size(), 3u);
    EXPECT_EQ(game.board().PiecesLeft(), 3);
}

TEST(Availability, NextLevelPastTheLastGoesHomeAndBackToLevelOne) {
    test::Content content;
    content.Level(1, Blank(), "4,1");
    content.Level(2, Blank(), "4,1");
    test::Game game(content, {}, 1);
    test::Logs logs;
    GameManager::Instance().NextLevel();
    EXPECT_EQ(game.board().CurrentLevelID(), 2);
    EXPECT_EQ(LevelMgr::Instance().CurrentRound(), 1) << "level 2 started with its first tray";
    GameManager::Instance().NextLevel();
    EXPECT_EQ(game.board().CurrentLevelID(), 1);
    EXPECT_EQ(logs.Count("关卡到底了"), 1);
    EXPECT_TRUE(UIManager::Instance().IsWindowShown<Panel_Start>());
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().levelID, 2) << "no level was started";
}

// ---- pause, the saved board and its restore

TEST(SavedBoard, PausingMidLevelSendsGameFinishSavesTheBoardAndRestartsTheTimer) {
    test::Content content;
    auto pic = Blank();
    Set(pic, 0, 0, '*'), Set(pic, 2, 2, 'B'), Set(pic, 5, 5, 'Z');
    content.Level(1, pic, "4,3,3,2", "", 1, {{2, 2, 3}});
    std::vector<std::string> pictureAtPause;
    std::string shapeIn0, shapeIn2;
    {
        test::Game game(content, {4, 5, 3, 1, 1, 1});
        game.Place(1, 6, 0);
        game.h().Wait(3);
        AnalyticsLog::Instance().Clear();
        const double elapsed = game.h().engine().clock.time() - GameManager::Instance().level.beginTick;
        game.h().h().platform().QueuePause();
        game.h().Step();
        const auto finishes = Sent("s_game_finish");
        ASSERT_EQ(finishes.size(), 1u);
        const int sent = IntParam(finishes[0], "s_time");
        EXPECT_GE(sent, static_cast<int>(elapsed)) << "whole seconds since the level began";
        EXPECT_LE(sent, static_cast<int>(elapsed + 1.0 / 60));
        EXPECT_TRUE(Sent("s_stage_finish").empty());
        GameManager& gm = GameManager::Instance();
        EXPECT_FLOAT_EQ(gm.level.beginTick, static_cast<float>(game.h().engine().clock.time()))
            << "the time after a resume is counted afresh";
        EXPECT_EQ(gm.level.secondsUsed, 0);
        const Player& record = PlayerDataMgr::Instance().UserDataForTests();
        ASSERT_TRUE(record.m_levelFile);
        EXPECT_EQ(record.m_levelFile->levelID, "1");
        EXPECT_EQ(record.m_levelFile->GetMap(2, 2), static_cast<int>(ItemType::Boom));
        ASSERT_NE(record.m_levelFile->mapAttribute.GetAttribute(2, 2), nullptr);
        EXPECT_EQ(record.m_levelFile->mapAttribute.GetAttribute(2, 2)->value, 2) << "3, counted down once";
        std::vector<std::string> slots;
        for (auto& [k, v] : record.m_shapeFileDict) slots.push_back(k);
        EXPECT_THAT(slots, ElementsAre("0", "2"));
        pictureAtPause = test::Picture(game.board());
        shapeIn0 = game.h().TrayShape(0)->m_shapeFile->levelID;
        shapeIn2 = game.h().TrayShape(2)->m_shapeFile->levelID;
    }
    // The next start of the game finds the saved board and tray.
    test::Game again(content, {});
    EXPECT_THAT(test::Picture(again.board()), ElementsAreArray(pictureAtPause));
    ASSERT_NE(again.h().TrayShape(0), nullptr);
    ASSERT_NE(again.h().TrayShape(2), nullptr);
    EXPECT_EQ(again.h().TrayShape(1), nullptr) << "the empty slot stays empty";
    EXPECT_EQ(again.h().TrayShape(0)->m_shapeFile->levelID, shapeIn0);
    EXPECT_EQ(again.h().TrayShape(2)->m_shapeFile->levelID, shapeIn2);
    EXPECT_EQ(again.board().PiecesLeft(), 2);
    EXPECT_EQ(again.board().Cells().BombStep(2, 2), 2);
    EXPECT_EQ(again.board().Placements(), 1) << "the stars count the placement made before the pause";
    // Two more drops empty the tray and bring a fresh one.
    again.Drop(3, 0);
    again.Drop(3, 6);
    EXPECT_EQ(again.board().FreeShapes().size(), 3u);
    EXPECT_EQ(again.board().PiecesLeft(), 3);
}

TEST(SavedBoard, ASnapshotOfAnotherLevelIsIgnoredAndRestartsLeaveNothingBehind) {
    test::Content content;
    auto one = Blank();
    for (int c = 0; c < 9; ++c) Set(one, 0, c, c == 4 ? '.' : '#');
    for (int c = 0; c < 9; ++c) Set(one, 1, c, c == 4 ? '.' : '#');
    for (int c = 0; c < 9; ++c) Set(one, 2, c, '#');
    for (int c = 0; c < 9; ++c) Set(one, 3, c, c == 4 ? '.' : '#');
    auto two = Blank();
    Set(two, 4, 4, '*');
    content.Level(1, one, "4,1");
    content.Level(2, two, "4,1");
    test::Game game(content, {}, 2);
    GameManager::Instance().SaveCurrentBoardRecord();
    ASSERT_TRUE(PlayerDataMgr::Instance().UserDataForTests().m_levelFile);
    GameManager::Instance().StartLevel(1);
    game.h().Step();
    EXPECT_THAT(test::Picture(game.board()), ElementsAreArray(one))
        << "level 2's snapshot is not level 1's board";
    EXPECT_EQ(LevelMgr::Instance().CurrentRound(), 1) << "a first-round tray, not the saved one";
    EXPECT_TRUE(PlayerDataMgr::Instance().UserDataForTests().m_levelFile) << "the snapshot stays stored";
    EXPECT_FLOAT_EQ(game.board().CheckFillRate(), 33.0f / 81);
    auto blockNodes = [&] {
        int n = 0;
        for (auto& child : game.board().node()->children()) n += child->GetComponent<BlockBehav>() != nullptr;
        return n;
    };
    const int laid = blockNodes();
    GameManager::Instance().RestartGame();
    GameManager::Instance().RestartGame();
    game.h().Step();
    EXPECT_EQ(blockNodes(), laid);
    EXPECT_EQ(laid, 81 + 33);
}

TEST(SavedBoard, ASavedPieceMissingFromTheLibrarySurvivesEverySaveAfterItsResume) {
    test::Content content;
    content.Level(1, Blank(), "4,1");
    test::Game game(content, {});
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    record.m_levelFile = BaseMapFile::Create<LevelFile>("1", 9, 9);
    ShapeFile unknown = BaseMapFile::Create<ShapeFile>("999", 1, 1);
    unknown.SetMap(0, 0, 1);
    record.m_shapeFileDict = {{"0", unknown}};
    GameManager::Instance().StartLevel(1);
    game.h().Step();
    ASSERT_NE(game.h().TrayShape(0), nullptr);
    // Each save replaces the saved tray the piece was restored from.
    for (int save = 0; save < 3; ++save) {
        GameManager::Instance().SaveCurrentBoardRecord();
        const Player& saved = PlayerDataMgr::Instance().UserData();
        ASSERT_EQ(saved.m_shapeFileDict.size(), 1u) << save;
        const ShapeFile& piece = saved.m_shapeFileDict.at("0");
        EXPECT_EQ(piece.levelID, "999") << save;
        EXPECT_EQ(piece.chessBoardSize, 1) << save;
        EXPECT_EQ(piece.GetMap(0, 0), 1) << save;
    }
}

TEST(SavedBoard, ASavedTrayHoldsOnePieceASlotAndOneWithoutAPieceIsDealtAfresh) {
    test::Content content;
    content.Level(1, Blank(), "4,1");
    struct Case {
        const char* what;
        std::vector<std::string> slots;  // the record's keys, each with a one-cell piece
        size_t pieces;
    };
    const Case cases[] = {
        {"a slot named twice", {"0", "00", "+0"}, 1},
        {"slots that do not exist", {"1", "3", "x"}, 1},
        {"no slot at all", {"-1", "7"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Game game(content, std::vector<int>(9, 1));
        Player& record = PlayerDataMgr::Instance().UserDataForTests();
        record.m_levelFile = BaseMapFile::Create<LevelFile>("1", 9, 9);
        ShapeFile piece = BaseMapFile::Create<ShapeFile>("999", 1, 1);
        piece.SetMap(0, 0, 1);
        record.m_shapeFileDict.clear();
        for (const std::string& slot : c.slots) record.m_shapeFileDict[slot] = piece;
        game.h().StartLevel(1);
        EXPECT_EQ(game.board().FreeShapes().size(), c.pieces);
        EXPECT_EQ(game.board().PiecesLeft(), static_cast<int>(c.pieces))
            << "the board counts what the tray holds";
        // Emptying the tray brings the next one.
        for (size_t i = 0; i < c.pieces; ++i) game.Drop(kSpots[i].first, kSpots[i].second);
        EXPECT_EQ(game.board().FreeShapes().size(), 3u);
    }
}

TEST(DeveloperTrays, WithFewerThanThreeNumbersLeftTheNormalSupplyTakesOver) {
    test::Content content;
    content.Level(1, Blank(), "4,1");
    test::Game game(content, {4, 4, 4, 5, 5});
    Board& board = game.board();
    EXPECT_TRUE(board.DebugTrays());
    game.Drop(0, 0);
    game.Drop(2, 0);
    // The third drop empties the tray while only two of the five numbers are left, one short of a
    // tray.
    game.Drop(4, 0);
    EXPECT_FALSE(board.DebugTrays()) << "developer mode ended";
    EXPECT_EQ(board.FreeShapes().size(), 3u) << "a normal tray instead of reading past the list";
    EXPECT_EQ(LevelMgr::Instance().CurrentRound(), 2);
}

// ---- colours and item rounds

TEST(Colours, EveryColourBlockStepsForwardInTheLevelsOrderAfterEachDrop) {
    test::Content content;
    auto pic = Blank();
    // The order 14, 15, 16 is drawn as O, P, G. O stands at its start and G at its end, so one
    // drop shows both a plain step and the wrap; C is a Color block, which has none of the three
    // yet.
    Set(pic, 0, 0, 'O'), Set(pic, 0, 2, 'C'), Set(pic, 0, 4, 'G');
    content.Level(1, pic, "14,5", "14,15,16");
    test::Game game(content, std::vector<int>(9, 1));
    auto colours = [&] {
        std::string s;
        for (int c : {0, 2, 4})
            s += test::kItemChars[static_cast<size_t>(game.board().Cell(0, c)->targetBlock->GetItemType())];
        return s;
    };
    ASSERT_EQ(colours(), "OCG");
    game.Drop(8, 0);
    // C becomes P, not O: it counts as the first colour and then steps forward together with the
    // others.
    EXPECT_EQ(colours(), "PPO") << "16 wraps to 14; a Color block takes the first colour";
    game.Drop(8, 2);
    EXPECT_EQ(colours(), "GGP");
}

struct ItemRoundCase {
    const char* name;
    std::vector<std::string> picture;
    // Pairs of item type and count. Their order matters, as the first target that the board does
    // not cover decides the carried item.
    const char* targets;
    ItemType carried;  // Empty: no tray piece carries an item
};

std::vector<std::string> TwoStars() {
    auto pic = Blank();
    Set(pic, 4, 0, '*'), Set(pic, 4, 8, '*');
    return pic;
}

class ItemRounds : public ::testing::TestWithParam<ItemRoundCase> {};

TEST_P(ItemRounds, TheFirstTrayBringsTheFirstTargetShortOnTheBoard) {
    const ItemRoundCase& c = GetParam();
    test::Content content;
    content.Level(1, c.picture, c.targets);
    test::Game game(content, {4, 4, 4});
    std::vector<ItemType> carried;
    // Only pieces with an item are gathered, so a match on one element also shows that the other
    // two carry none.
    for (Shape* s : game.board().FreeShapes())
        if (s->CurrentItemType() != ItemType::Empty) carried.push_back(s->CurrentItemType());
    if (c.carried == ItemType::Empty)
        EXPECT_THAT(carried, ElementsAre());
    else
        EXPECT_THAT(carried, ElementsAre(c.carried));
}

// With "4,2,3,1" a blank board lacks stars, so a star comes. Two laid stars cover that target and
// the ice target is next. Type 15 is one of the colours, yet its piece carries Color and not the
// colour itself.
INSTANTIATE_TEST_SUITE_P(
    Targets, ItemRounds,
    ::testing::Values(ItemRoundCase{"StarsMissing", Blank(), "4,2,3,1", ItemType::Star},
                      ItemRoundCase{"StarsOnTheBoardAreSkipped", TwoStars(), "4,2,3,1", ItemType::NormalIce2},
                      ItemRoundCase{"NothingShort", TwoStars(), "4,2", ItemType::Empty},
                      ItemRoundCase{"ColoursComeAsColor", Blank(), "15,2", ItemType::Color},
                      ItemRoundCase{"OnlyBombsNeverComeOnTheTray", Blank(), "10,2", ItemType::Empty}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- replay

// Plays `drops` drops with the normal supply on a level whose five shapes weigh 2000 each: each
// time the first tray piece that fits, at the first cell where it fits. Returns the board and
// tray after every drop.
std::vector<std::string> Play(uint64_t seed, int drops) {
    test::Content content;
    content.KeepShapes(5);
    // Column count, then the cells row by row: {2, {1, 1}} is two cells side by side, {1, {1, 1}}
    // two in a column and {2, {1, 1, 1, 0}} three around a corner.
    const std::vector<std::pair<int, std::vector<int>>> shapes = {
        {1, {1}}, {2, {1, 1}}, {1, {1, 1}}, {3, {1, 1, 1}}, {2, {1, 1, 1, 0}}};
    for (int id = 1; id <= 5; ++id) {
        auto& [cols, map] = shapes[static_cast<size_t>(id - 1)];
        content.ShapeFile(id, cols, map, 2000, 2000, 2000);
    }
    content.tables.global = {{"1,2", "1,2,3,4,5"}};
    auto pic = Blank();
    Set(pic, 4, 4, '*');
    content.Level(1, pic, "4,3");
    test::Game game(content, {}, 1, seed);
    std::vector<std::string> trace;
    Board& board = game.board();
    for (int d = 0; d < drops && !board.GameFinished(); ++d) {
        bool dropped = false;
        // The search order is fixed, slots from 0, rows from the bottom and columns from the left,
        // so the seed alone can make two runs differ. All three loops test dropped, so s is not
        // touched again once Place has played the piece.
        for (int slot = 0; slot < 3 && !dropped; ++slot) {
            Shape* s = game.h().TrayShape(slot);
            if (!s) continue;
            for (int r = 0; r < board.Rows() && !dropped; ++r)
                for (int c = 0; c < board.Cols() && !dropped; ++c)
                    if (board.CanShapeFileMatch(*s->m_shapeFile, r, c)) {
                        game.Place(slot, r, c);
                        dropped = true;
                    }
        }
        // The board comes first, top row first with a slash after each row, then the three slots:
        // "1,-,3*," means shape 1, an empty slot and shape 3 carrying an item.
        std::string step;
        for (auto& line : test::Picture(board)) step += line + "/";
        for (int slot = 0; slot < 3; ++slot) {
            Shape* s = game.h().TrayShape(slot);
            step += s ? s->m_shapeFile->levelID + (s->itemBlock ? "*," : ",") : "-,";
        }
        trace.push_back(step);
    }
    return trace;
}

TEST(Replay, TheSameSeedAndInputGiveTheSameBoard) {
    const auto first = Play(7, 12);
    // Play stops early if the level ends, so twelve entries show that the comparison covers the
    // whole run.
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first, Play(7, 12));
    EXPECT_NE(first, Play(8, 12)) << "the trace depends on the draws, so the comparison means something";
}

}  // namespace
}  // namespace qd
