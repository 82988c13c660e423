// The board model against the board component of the running game: random levels with every kind
// of item on the 8x8, 9x9 and 10x10 layouts, played by real drags. Before each drop the model's
// fit test, kill set and availability must match the board's at every position of every tray
// piece; after it, the model's prediction (clearing, ice, coins, targets, bombs, colours) must
// match the board the game left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/random.h"
#include "gameplay/board_model_util.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/bot_planner.h"
#include "gameplay/gameplay_fixture_game.h"

namespace qd {
namespace {

const ItemType kColours[] = {ItemType::ColorPurple, ItemType::ColorGreen, ItemType::ColorOrange,
                             ItemType::ColorRed};
// Every kind of target over the levels (the screen shows three a level), in numbers no run
// reaches, so the counts never stop at 0.
struct LevelTargets {
    const char* condition;
    std::vector<ItemType> types;
};
const LevelTargets kLevelTargets[] = {
    {"4,999,3,999,10,999", {ItemType::Star, ItemType::NormalIce2, ItemType::Boom}},
    {"7,999,14,999,15,999", {ItemType::Magnet, ItemType::ColorPurple, ItemType::ColorGreen}},
    {"3,999,16,999,10,999", {ItemType::NormalIce2, ItemType::ColorOrange, ItemType::Boom}},
};

// The game's own reading, with the colour order the random levels here use.
BoardModel ModelOfTestBoard(const Board& board) {
    BoardModel m = ModelOfBoard(board);
    m.SetColourOrder(kColours);
    return m;
}

// The kill set with the shape laid at (row, col) as the clearing after the drop sees it (the
// carried item registered, as the drop registers it), read from the cells and the level's magnet
// registry line by line; the board's own PreCheckKill must find the same cells, in rows, then
// columns, then squares.
KillSet BoardKills(Board& board, Shape& shape, int row, int col) {
    LevelMgr& levels = LevelMgr::Instance();
    const BlockPtr item = shape.GetItemBlock();
    for (auto& b : shape.m_blocks) {
        b->SetMapPos(row + b->row, col + b->col);
        const BlockPtr& cell = board.Cell(b->targetRow, b->targetCol);
        cell->targetBlock = b;
        cell->isFill = true;
    }
    const bool magnet = item && item->GetItemType() == ItemType::Magnet;
    if (magnet) levels.SetRunTimeMagnet(item);
    const int rows = board.Rows(), cols = board.Cols();
    KillSet k;
    std::vector<const Block*> order;
    auto take = [&](int r, int c) {
        const BlockPtr& cell = board.Cell(r, c);
        const CellMask bit = CellMask{1} << (r * cols + c);
        if (!cell->targetBlock || (k.cells & bit)) return;
        k.cells |= bit;
        order.push_back(cell.get());
    };
    auto full = [&](int r0, int c0, int height, int width) {
        for (int r = r0; r < r0 + height; ++r)
            for (int c = c0; c < c0 + width; ++c)
                if (!board.Cell(r, c) || !board.Cell(r, c)->isFill) return false;
        return true;
    };
    std::vector<BlockPtr> linkCol, linkRow;
    for (int i = 0; i <= 8; ++i) {
        bool colLinked = false, rowLinked = false;
        levels.CheckMagnetKill(i, i, colLinked, rowLinked, linkCol, linkRow);
        if (rowLinked && i < rows) k.rows = static_cast<uint16_t>(k.rows | 1u << i);
        if (colLinked && i < cols) k.cols = static_cast<uint16_t>(k.cols | 1u << i);
        k.magnetActive = k.magnetActive || rowLinked || colLinked;
    }
    for (int r = 0; r < rows; ++r)
        if (full(r, 0, 1, cols)) k.rows = static_cast<uint16_t>(k.rows | 1u << r);
    for (int c = 0; c < cols; ++c)
        if (full(0, c, rows, 1)) k.cols = static_cast<uint16_t>(k.cols | 1u << c);
    if (board.Layout() == BoardType::_99)
        for (int s = 0; s < 9; ++s)
            if (full(3 * (s / 3), 3 * (s % 3), 3, 3)) k.squares = static_cast<uint16_t>(k.squares | 1u << s);
    for (int r = 0; r < rows; ++r)
        if (k.rows >> r & 1u)
            for (int c = 0; c < cols; ++c) take(r, c);
    for (int c = 0; c < cols; ++c)
        if (k.cols >> c & 1u)
            for (int r = 0; r < rows; ++r) take(r, c);
    for (int s = 0; s < 9; ++s)
        if (k.squares >> s & 1u)
            for (int r = 3 * (s / 3); r < 3 * (s / 3) + 3; ++r)
                for (int c = 3 * (s % 3); c < 3 * (s % 3) + 3; ++c) take(r, c);

    board.PreCheckKill();
    std::vector<const Block*> boardOrder;
    for (auto& cell : board.KillBlocks()) boardOrder.push_back(cell.get());
    EXPECT_EQ(boardOrder, order);
    EXPECT_EQ(board.PendingKills(), k);
    if (magnet) levels.RemoveRunTimeMagnet(item);
    for (auto& b : shape.m_blocks) {
        const BlockPtr& cell = board.Cell(b->targetRow, b->targetCol);
        cell->targetBlock = nullptr;
        cell->isFill = false;
    }
    return k;
}

// A level map of `size` with about `density` percent of its cells holding items of every kind.
std::vector<std::string> RandomLevel(Random& rnd, int size, int density) {
    // Mostly plain blocks; magnets rare, since two in a line clear it.
    static const char kKinds[] = "##########iIsZ**MmWBBbXCPGOR";
    std::vector<std::string> rows(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    for (auto& line : rows)
        for (auto& ch : line)
            if (rnd.Range(0, 100) < density) ch = kKinds[rnd.Range(0, static_cast<int>(sizeof(kKinds) - 1))];
    return rows;
}

std::string Describe(const std::vector<std::string>& picture) {
    std::string s;
    for (auto& line : picture) s += line + "\n";
    return s;
}

class ModelOracle : public ::testing::TestWithParam<int> {};

TEST_P(ModelOracle, AnswersAndPredictsLikeTheBoard) {
    const int size = GetParam();
    constexpr int kLevels = 3;
    constexpr int kDrops = 20;
    Random rnd(static_cast<uint64_t>(size) * 1000 + 17);
    test::Content content;
    content.tables.GuideData.clear();
    for (int level = 1; level <= kLevels; ++level) {
        std::vector<std::tuple<int, int, int>> steps;
        for (int i = 0; i < 6; ++i)
            steps.emplace_back(rnd.Range(0, size), rnd.Range(0, size), rnd.Range(1, 7));
        content.Level(level, RandomLevel(rnd, size, 15 + 10 * level), kLevelTargets[level - 1].condition,
                      "14,15,16,17", 1, steps, size);
    }
    if (size != 9) content.BoardSetting("boardType", size);
    int compared = 0, dropped = 0;
    for (int level = 1; level <= kLevels; ++level) {
        // A game of its own for each level: a failed level's finish goes on for a while.
        std::vector<int> shapes;
        for (int i = 0; i < 60; ++i) shapes.push_back(rnd.Range(1, 21));
        test::Game game(content, shapes, level);
        const std::vector<ItemType>& targets = kLevelTargets[level - 1].types;
        Board& board = game.board();
        ASSERT_EQ(board.Rows(), size);
        const Affine boardToWorld = board.node()->WorldMatrix();
        const Affine worldToBoard = boardToWorld.Inverse();
        for (int drop = 0; drop < kDrops && !board.GameFinished(); ++drop) {
            const BoardModel model = ModelOfTestBoard(board);
            std::vector<Piece> tray;
            std::vector<std::tuple<int, int, int>> moves;  // slot, row, col
            for (int slot = 0; slot < 3; ++slot) {
                Shape* shape = game.h().TrayShape(slot);
                if (!shape) continue;
                const Piece piece = PieceOfShape(*shape);
                tray.push_back(piece);
                for (int r = -2; r < size + 1; ++r)
                    for (int c = -2; c < size + 1; ++c) {
                        const Vec3 at = boardToWorld.Apply({c * board.Pitch(), r * board.Pitch(), 0});
                        const bool fits = shape->CanMatch(at, worldToBoard);
                        ASSERT_EQ(model.Fits(piece, r, c), fits)
                            << "slot " << slot << " at " << r << "," << c;
                        if (!fits) continue;
                        ASSERT_EQ(model.Kills(piece, r, c), BoardKills(board, *shape, r, c))
                            << "slot " << slot << " at " << r << "," << c << "\n"
                            << Describe(test::Picture(board));
                        moves.emplace_back(slot, r, c);
                        ++compared;
                    }
            }
            ASSERT_EQ(model.AnyPlaceable(tray), board.PreCheckShapeMatch());
            if (moves.empty()) break;

            // The bot's move, so that levels last and clear lines; one in four drops is a random one.
            auto [slot, r, c] = moves[static_cast<size_t>(rnd.Range(0, static_cast<int>(moves.size())))];
            if (rnd.Range(0, 4) != 0) {
                std::vector<TrayPiece> trayPieces;
                for (int s = 0; s < 3; ++s)
                    if (Shape* shape = game.h().TrayShape(s)) trayPieces.push_back({s, PieceOfShape(*shape)});
                LevelGoal goal;
                for (ItemType t : targets) goal.Set(t, game.Target(t));
                const TrayPlan plan = BotPlanner().Plan(model, trayPieces, goal);
                ASSERT_FALSE(plan.moves.empty());
                const PlannedMove first = plan.moves.front();
                ASSERT_NE(std::find(moves.begin(), moves.end(), std::tuple(first.slot, first.row, first.col)),
                          moves.end());
                std::tie(slot, r, c) = std::tuple(first.slot, first.row, first.col);
            }
            BoardModel predicted = model;
            Outcome o = predicted.Place(PieceOfShape(*game.h().TrayShape(slot)), r, c);
            o.Add(predicted.Settle());
            const bool refill = board.FreeShapes().size() == 1;
            const int coinsBefore = game.Coins();
            std::map<ItemType, int> targetsBefore;
            for (ItemType t : targets) targetsBefore[t] = game.Target(t);

            game.Place(slot, r, c);
            if (o.kills.magnetActive) game.h().Wait(0.6);
            ++dropped;

            BoardModel actual = ModelOfTestBoard(board);
            if (refill && !(actual == predicted)) {
                // A new tray may drop one bomb onto a plain block: the game's own random step.
                int dropsNow = 0;
                for (int rr = 0; rr < size; ++rr)
                    for (int cc = 0; cc < size; ++cc)
                        if (predicted.Type(rr, cc) == ItemType::Normal &&
                            actual.Type(rr, cc) == ItemType::Boom && actual.BombStep(rr, cc) == 5) {
                            predicted.Lay(rr, cc, ItemType::Boom, 5);
                            ++dropsNow;
                        }
                ASSERT_LE(dropsNow, 1);
            }
            ASSERT_TRUE(actual == predicted) << "level " << level << ", drop " << drop << ": slot " << slot
                                             << " at " << r << "," << c << "\npredicted\n"
                                             << Describe(test::Picture(predicted)) << "actual\n"
                                             << Describe(test::Picture(board));
            // A finished level's coin tally is reported and emptied at once.
            if (!board.GameFinished()) {
                EXPECT_EQ(game.Coins() - coinsBefore, o.coins);
            }
            for (ItemType t : targets)
                EXPECT_EQ(targetsBefore[t] - game.Target(t), o.gained[static_cast<size_t>(t)])
                    << ItemTypeName(t);
        }
    }
    // The runs reached enough positions and drops to mean something.
    EXPECT_GT(compared, 500) << dropped << " drops";
    EXPECT_GT(dropped, 20);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ModelOracle, ::testing::Values(8, 9, 10), [](const auto& info) {
    return std::to_string(info.param) + "x" + std::to_string(info.param);
});

}  // namespace
}  // namespace qd
