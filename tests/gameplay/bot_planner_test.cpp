// The bot's search for a tray: it takes the clear, prefers the clear that collects a target or
// defuses a bomb, finds the order of the pieces that fits all three, and stops at the win.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "gameplay/board_model_util.h"
#include "gameplay/bot_planner.h"

namespace qd {
namespace {

using test::ModelOf;
using test::PieceOf;

const Piece kDot = PieceOf({"#"});

LevelGoal Goal(std::initializer_list<std::pair<ItemType, int>> targets) {
    LevelGoal g;
    for (auto [t, n] : targets) g.Set(t, n);
    return g;
}

// Plays the plan on a copy of the board as the game would; fails the test on a move that does not fit.
Outcome Play(BoardModel board, std::span<const TrayPiece> tray, const TrayPlan& plan) {
    Outcome total;
    for (const PlannedMove& m : plan.moves) {
        const auto it =
            std::find_if(tray.begin(), tray.end(), [&](const TrayPiece& p) { return p.slot == m.slot; });
        EXPECT_NE(it, tray.end());
        if (it == tray.end()) break;
        EXPECT_TRUE(board.Fits(it->piece, m.row, m.col)) << m.slot << " at " << m.row << "," << m.col;
        total.Add(board.Place(it->piece, m.row, m.col));
        total.Add(board.Settle());
    }
    return total;
}

TEST(BotPlanner, TakesThePlacementThatClearsALine) {
    const BoardModel board = ModelOf(BoardType::_99, {"#.#.#.#..", "####.####"});
    const TrayPiece tray[] = {{1, kDot}};
    const TrayPlan plan = BotPlanner().Plan(board, tray, Goal({{ItemType::Star, 5}}));
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0], (PlannedMove{1, 0, 4}));
}

TEST(BotPlanner, ClearsLinesWithAFullTray) {
    // Two rows a bar of three from full, and two single pieces besides.
    const BoardModel board = ModelOf(BoardType::_1010, {"###.###.##", "###...####", "######...#"});
    const TrayPiece tray[] = {{0, kDot}, {1, PieceOf({"###"})}, {2, PieceOf({"###"})}};
    const TrayPlan plan = BotPlanner().Plan(board, tray, Goal({{ItemType::Star, 5}}));
    ASSERT_EQ(plan.moves.size(), 3u);
    BoardModel after = board;
    int lines = 0;
    for (const PlannedMove& m : plan.moves)
        lines += after.Place(tray[static_cast<size_t>(m.slot)].piece, m.row, m.col).kills.GoldN();
    EXPECT_EQ(lines, 2);
}

TEST(BotPlanner, PrefersTheClearThatCollectsATarget) {
    // Either row clears with the one piece; only the lower one holds a star.
    const BoardModel board = ModelOf(BoardType::_99, {"########.", ".........", "*#######."});
    const TrayPiece tray[] = {{0, kDot}};
    const TrayPlan plan = BotPlanner().Plan(board, tray, Goal({{ItemType::Star, 3}}));
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0], (PlannedMove{0, 0, 8}));
}

TEST(BotPlanner, DefusesTheBombAboutToGoOff) {
    const BoardModel board = ModelOf(BoardType::_99, {"B#######.", ".........", "########."}, 1);
    const TrayPiece tray[] = {{2, kDot}};
    const TrayPlan plan = BotPlanner().Plan(board, tray, Goal({{ItemType::Boom, 2}}));
    ASSERT_EQ(plan.moves.size(), 1u);
    EXPECT_EQ(plan.moves[0], (PlannedMove{2, 2, 8}));
    EXPECT_EQ(Play(board, tray, plan).gained[static_cast<size_t>(ItemType::Boom)], 1);
}

// An 8x8 board with room only for two bars of five, in rows 3 and 5, and isolated cells that
// keep every line from filling up.
const std::vector<std::string> kTwoSlots = {
    "#####.##",  // 7
    "######.#",  // 6
    ".....##.",  // 5: the upper slot; (5,7) isolated
    "######.#",  // 4
    ".....##.",  // 3: the lower slot; (3,7) isolated
    "######.#",  // 2
    "#.#.####",  // 1
    ".#.#.###",  // 0
};

TEST(BotPlanner, FindsTheOrderThatFitsAllThree) {
    std::vector<std::string> pic = kTwoSlots;
    pic[0][0] = '.';  // (7,0) isolated, so column 0 and row 7 cannot fill
    const BoardModel board = ModelOf(BoardType::_88, pic);
    const Piece bar5 = PieceOf({"#####"}), bar3 = PieceOf({"###"}), bar2 = PieceOf({"##"});
    const TrayPiece tray[] = {{0, bar3}, {1, bar2}, {2, bar5}};

    // The trap: the two short bars in different slots leave the long one nowhere to go.
    BoardModel wrong = board;
    wrong.Place(bar3, 3, 0);
    wrong.Place(bar2, 5, 0);
    ASSERT_FALSE(wrong.PlaceableSomewhere(bar5));

    for (BotPlanner::Options options :
         {BotPlanner::Options{}, BotPlanner::Options{.beamWidth = 4, .exhaustiveLeaves = 0}}) {
        const TrayPlan plan = BotPlanner(options).Plan(board, tray, Goal({{ItemType::Star, 1}}));
        ASSERT_EQ(plan.moves.size(), 3u);
        EXPECT_FALSE(plan.fails);
        Play(board, tray, plan);
    }
}

TEST(BotPlanner, StopsAtTheWinAndReportsAHopelessTray) {
    const BoardModel star = ModelOf(BoardType::_99, {"*#######."});
    const TrayPiece dots[] = {{0, kDot}, {1, kDot}, {2, kDot}};
    const TrayPlan win = BotPlanner().Plan(star, dots, Goal({{ItemType::Star, 1}}));
    ASSERT_EQ(win.moves.size(), 1u);
    EXPECT_TRUE(win.wins);
    EXPECT_EQ(win.moves[0], (PlannedMove{0, 0, 8}));

    // Two single cells free in each row and column: the dot fits and clears nothing, then nothing
    // of the tray fits and the level fails.
    BoardModel crowded = BoardModel::ForLayout(BoardType::_88);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if ((r + c) % 4 != 0) crowded.Lay(r, c, ItemType::Normal);
    const TrayPiece bars[] = {{0, kDot}, {1, PieceOf({"##"})}, {2, PieceOf({"##"})}};
    const TrayPlan lost = BotPlanner().Plan(crowded, bars, Goal({{ItemType::Star, 1}}));
    ASSERT_EQ(lost.moves.size(), 1u);
    EXPECT_TRUE(lost.fails);

    const TrayPiece none[] = {{0, PieceOf({"##"})}};
    EXPECT_TRUE(BotPlanner().Plan(crowded, none, Goal({})).moves.empty());
}

TEST(BotPlanner, OpennessCountsTheSameWithAndWithoutTheBitCountInstruction) {
    // Random boards of every size with every kind of item, the high cells of a 10 x 10 (past bit
    // 64) included: the portable count is what a processor without popcnt runs.
    std::mt19937 rng(7);
    const std::array<ItemType, 6> items{ItemType::Normal, ItemType::Star, ItemType::NormalIce2,
                                        ItemType::Magnet, ItemType::Boom, ItemType::ColorRed};
    for (int side : {8, 9, 10})
        for (int round = 0; round < 60; ++round) {
            BoardModel m(side, side, side == 9);
            for (int r = 0; r < side; ++r)
                for (int c = 0; c < side; ++c)
                    if (rng() % 100 < 45)
                        m.Lay(r, c, items[rng() % items.size()], static_cast<int>(rng() % 6));
            const LevelGoal goal =
                Goal({{ItemType::Star, 3}, {ItemType::NormalIce2, 2}, {ItemType::Boom, 1}});
            EXPECT_EQ(BotPlanner::Openness(m, goal),
                      BotPlanner::Openness(m, goal, BotPlanner::BitCount::Portable))
                << side << "x" << side << " round " << round;
        }
}

// The casual player: one piece at a time, now and then the second-best drop.

TEST(CasualPlanner, WithOnePieceInTheTrayChoosesAsTheSearchDoes) {
    struct Case {
        const char* what;
        BoardModel board;
        LevelGoal goal;
        PlannedMove expected;
    };
    const Case cases[] = {
        {"the clear",
         ModelOf(BoardType::_99, {"#.#.#.#..", "####.####"}),
         Goal({{ItemType::Star, 5}}),
         {1, 0, 4}},
        {"the clear that collects",
         ModelOf(BoardType::_99, {"########.", ".........", "*#######."}),
         Goal({{ItemType::Star, 3}}),
         {1, 0, 8}},
        {"the bomb about to go off",
         ModelOf(BoardType::_99, {"B#######.", ".........", "########."}, 1),
         Goal({{ItemType::Boom, 2}}),
         {1, 2, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrayPiece tray[] = {{1, kDot}};
        const TrayPlan plan = BotPlanner().Plan(c.board, tray, c.goal);
        ASSERT_EQ(plan.moves.size(), 1u);
        EXPECT_EQ(plan.moves[0], c.expected);
        CasualPlanner casual(3, {.secondBest = 0});
        EXPECT_EQ(casual.Next(c.board, tray, c.goal), c.expected);
    }
}

TEST(CasualPlanner, MisjudgesAsOftenAsToldAndReplaysFromItsSeed) {
    // One drop clears the bottom row; every other is worse.
    const BoardModel board = ModelOf(BoardType::_99, {"#.#.#.#..", "####.####"});
    const TrayPiece tray[] = {{0, kDot}, {2, kDot}};
    const LevelGoal goal = Goal({{ItemType::Star, 5}});
    const PlannedMove clear{0, 0, 4};

    CasualPlanner always(1, {.secondBest = 1});
    const std::optional<PlannedMove> second = always.Next(board, tray, goal);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, clear);
    EXPECT_TRUE(board.Fits(kDot, second->row, second->col));
    // The twin in slot 2 has the same drops: the second best is another cell, not the same one.
    EXPECT_NE(*second, (PlannedMove{2, 0, 4}));

    auto draws = [&](uint64_t seed) {
        CasualPlanner casual(seed, {.secondBest = 0.25});
        std::vector<bool> misjudged;
        for (int i = 0; i < 400; ++i) {
            const std::optional<PlannedMove> m = casual.Next(board, tray, goal);
            EXPECT_TRUE(m == clear || m == second) << i;
            misjudged.push_back(m != clear);
        }
        return misjudged;
    };
    const std::vector<bool> a = draws(42);
    EXPECT_EQ(a, draws(42));
    EXPECT_NE(a, draws(43));
    const auto wrong = std::count(a.begin(), a.end(), true);
    EXPECT_GT(wrong, 70);  // a quarter of 400 is 100
    EXPECT_LT(wrong, 130);
}

TEST(CasualPlanner, TakesTheOnlyDropThereIsAndNoneWhenNothingFits) {
    // Two single cells free, (0, 7) and (4, 4): two places for a dot, none for a bar.
    std::vector<std::string> pic(7, "########");
    pic.push_back("#######.");
    pic[3][4] = '.';
    const BoardModel board = ModelOf(BoardType::_88, pic);
    const TrayPiece bar[] = {{0, PieceOf({"##"})}};
    CasualPlanner casual(5, {.secondBest = 1});
    EXPECT_EQ(casual.Next(board, bar, Goal({})), std::nullopt);
    const TrayPiece both[] = {{0, PieceOf({"##"})}, {1, kDot}};
    const std::optional<PlannedMove> m = casual.Next(board, both, Goal({}));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->slot, 1);
}

}  // namespace
}  // namespace qd
