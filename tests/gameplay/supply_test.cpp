// The shape supply: the weighted draw fed through the game's random source, its statistics, the
// phases of a level, the relief tray's fall-back, and where a world point lands on the board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "engine/engine.h"
#include "gameplay/gameplay_fixture_game.h"
#include "gameplay/shape_mgr.h"

namespace qd {
namespace {

using ::testing::ElementsAre;

// Shapes 1, 2, 3 (a cell, a bar across, a bar upright) weigh 6000, 3000, 1000 in the first phase
// and come in that order in the supply list.
void WeightedShapes(test::Content& content) {
    content.KeepShapes(3);
    content.ShapeFile(1, 1, {1}, 6000, 0, 0);
    content.ShapeFile(2, 2, {1, 1}, 3000, 0, 0);
    content.ShapeFile(3, 1, {1, 1}, 1000, 0, 0);
    content.tables.global = {{"1", "1,2,3"}};
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
}

// A seed whose first uniform draw from 1 to 10000 is each wanted value.
std::map<int, uint64_t> SeedsDrawing(std::vector<int> wanted) {
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::map<int, uint64_t> out;
    for (uint64_t seed = 0; out.size() < wanted.size(); ++seed) {
        Random r(seed);
        const int v = r.Range(1, 10001);
        if (std::find(wanted.begin(), wanted.end(), v) != wanted.end()) out.emplace(v, seed);
    }
    return out;
}

struct DrawCase {
    int r;
    float k;
    const char* shape;
    bool missLogged;  // the cumulated weight fell short of r
};

TEST(Supply, TheDrawWalksTheCumulatedWeightsTimesK) {
    const DrawCase cases[] = {
        {1, 1, "1", false},      {6000, 1, "1", false},   {6001, 1, "2", false},   {9000, 1, "2", false},
        {9001, 1, "3", false},   {10000, 1, "3", false},  {1, 2, "1", false},      {10000, 2, "1", false},
        {3000, 0.5, "1", false}, {3001, 0.5, "2", false}, {4500, 0.5, "2", false}, {4501, 0.5, "3", false},
        {5000, 0.5, "3", false}, {5001, 0.5, "1", true},  {10000, 0.5, "1", true},
    };
    std::vector<int> rs;
    for (auto& c : cases) rs.push_back(c.r);
    const auto seeds = SeedsDrawing(rs);
    test::Content content;
    WeightedShapes(content);
    test::Game game(content, {});
    for (auto& c : cases) {
        game.h().engine().random.Seed(seeds.at(c.r));
        test::Logs logs;
        const ShapeFile* f = ShapeMgr::Instance().Ran(RefreshShpeN::_1, c.k);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->levelID, c.shape) << "r " << c.r << " k " << c.k;
        EXPECT_EQ(logs.Count("没有随出来 " + std::to_string(c.r) + " "), c.missLogged ? 1u : 0u)
            << c.r << " " << c.k;
    }
}

TEST(Supply, AHundredThousandDrawsFollowTheWeights) {
    test::Content content;
    WeightedShapes(content);
    test::Game game(content, {});
    game.h().engine().random.Seed(20261223);
    std::map<std::string, int> counts;
    const int n = 100000;
    for (int i = 0; i < n; ++i) counts[ShapeMgr::Instance().Ran(RefreshShpeN::_1, 1)->levelID]++;
    // Four standard deviations of a share near 0.5 is 0.006; a weight off by 500 moves a share by 0.05.
    EXPECT_NEAR(counts["1"] / double(n), 0.6, 0.006);
    EXPECT_NEAR(counts["2"] / double(n), 0.3, 0.006);
    EXPECT_NEAR(counts["3"] / double(n), 0.1, 0.006);
}

TEST(Supply, RoundsFifteenAndSixteenThirtyAndThirtyOneChangeThePhase) {
    test::Content content;
    content.KeepShapes(4);
    content.ShapeFile(1, 1, {1}, 10000, 0, 0);
    content.ShapeFile(2, 2, {1, 1}, 0, 10000, 0);
    content.ShapeFile(3, 1, {1, 1}, 0, 0, 10000);
    content.ShapeFile(4, 3, {1, 1, 1}, 0, 10000, 0);  // weighs in the second phase but is not listed
    content.tables.global = {{"1", "1,2,3"}};
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {});
    Board& board = game.board();
    std::map<int, std::string> trays;  // round -> the three shape numbers
    for (int round = 1; round <= 31; ++round) {
        if (round > 1) {
            for (Shape* s : board.FreeShapes()) s->node()->Destroy();
            board.GenerateShape(false, false, false);
        }
        ASSERT_EQ(LevelMgr::Instance().CurrentRound(), round);
        std::string ids;
        for (Shape* s : board.FreeShapes()) ids += s->m_shapeFile->levelID;
        trays[round] = ids;
    }
    EXPECT_EQ(trays[15], "111");
    EXPECT_EQ(trays[16], "222");
    EXPECT_EQ(trays[30], "222");
    EXPECT_EQ(trays[31], "333");
    for (auto& [round, ids] : trays) EXPECT_EQ(ids.find('4'), std::string::npos) << round;
}

TEST(Supply, AReliefTrayTriesFiveCandidatesThenTakesTheForcedOne) {
    test::Content content;
    // Lone empty cells only: no two-cell piece fits anywhere.
    std::vector<std::string> lattice(9, std::string(9, '#'));
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            if ((r + c) % 3 == 0) lattice[static_cast<size_t>(8 - r)][static_cast<size_t>(c)] = '.';
    content.Level(1, lattice, "4,1");
    content.tables.global = {{"2,3", "1,2,3,4,5"}};
    test::Game game(content, {1, 1, 1});
    Random& random = game.h().engine().random;
    Random expected = random;
    for (int draw = 0; draw < 5 * 3 + 2; ++draw) expected.Range(0, 2);
    GameManager::Instance().ReGenereShape();
    EXPECT_EQ(random.NextU64(), expected.NextU64())
        << "5 candidates of three draws, then two draws and the first simple shape";
    ASSERT_NE(game.h().TrayShape(2), nullptr);
    EXPECT_EQ(game.h().TrayShape(2)->m_shapeFile->levelID, "2");
    for (int slot = 0; slot < 3; ++slot) EXPECT_FLOAT_EQ(game.Alpha(slot), 0.5f) << slot;
    EXPECT_EQ(LevelMgr::Instance().CurrentRound(), 1) << "the change-shapes prop counts no round";
}

TEST(BoardGrid, LocatePositionRoundsHalvesToTheEvenCell) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    Board& board = game.board();
    const Vec3 origin = board.node()->position();
    const float pitch = board.Pitch();
    struct Case {
        float cells;  // distance from cell (0, 0) in pitches
        int index;
    };
    for (Case c :
         {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{3.5f, 4}, Case{-0.5f, 0}, Case{-1, -1}}) {
        const auto at = board.locatePosition({origin.x + c.cells * pitch, origin.y + c.cells * pitch});
        EXPECT_EQ(at, std::make_pair(c.index, c.index)) << c.cells;
    }
    EXPECT_FALSE(board.CanMatch(-1, 0));
    EXPECT_FALSE(board.CanMatch(0, 9));
    EXPECT_TRUE(board.CanMatch(0, 0));
    EXPECT_FLOAT_EQ(board.CheckFillRate(), 0);
}

TEST(BoardGrid, LocatePositionFarOffStaysOffTheBoardOnItsSide) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    Board& board = game.board();
    const Vec3 origin = board.node()->position();
    // far beyond any int of cells: the cell lies off the board on the point's side, and a step
    // around it (the hammer's 3 x 3) cannot overflow
    struct Case {
        float offset;  // world units from the board's origin, on both axes
        int side;      // +1 above and right of the board, -1 below and left
    };
    for (Case c : {Case{1e12f, 1}, Case{-1e12f, -1}, Case{3e9f, 1}, Case{-3e9f, -1}}) {
        const auto [row, col] = board.locatePosition({origin.x + c.offset, origin.y + c.offset});
        for (int at : {row, col}) {
            if (c.side > 0)
                EXPECT_TRUE(at > 9 && at < std::numeric_limits<int>::max() - 1) << c.offset << ": " << at;
            else
                EXPECT_TRUE(at < 0 && at > std::numeric_limits<int>::min() + 1) << c.offset << ": " << at;
        }
    }
    // no point at all: off the board, whichever side
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (Vec2 p : {Vec2{nan, origin.y}, Vec2{inf, inf}, Vec2{-inf, origin.y}}) {
        const auto [row, col] = board.locatePosition(p);
        EXPECT_EQ(board.Cell(row, col), nullptr) << p.x;
        EXPECT_TRUE(std::abs(row) < 1 << 30 && std::abs(col) < 1 << 30) << p.x;
    }
    board.TryShowHammerBlocks({origin.x + 1e12f, origin.y + 1e12f, 0});
}

}  // namespace
}  // namespace qd
