// The board model on its own: fit at the edges, kill sets of rows, columns, squares and magnet
// lines on the three layouts, what a placement, the bombs' step and the hammer leave behind, and
// the bit masks against the loops over the cells on random boards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/random.h"
#include "gameplay/board_model_util.h"

namespace qd {
namespace {

using test::ModelOf;
using test::PieceOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks the board model without a game, on boards and pieces drawn as lines of characters. The
// last line is row 0 and lines left out are empty rows on top, so row numbers grow upwards. Tables
// of cases drive the fit, kill and placement tests, and a placement is followed by a settling step
// in which bombs and colours move on. Fits and kill sets exist in two forms, by bit mask and by a
// loop over the cells; the tables put both against fixed answers, and the last test puts them
// against each other on random boards.
const Piece kDot = PieceOf({"#"});
const Piece kBar5 = PieceOf({"#####"});
const Piece kPole5 = PieceOf({"#", "#", "#", "#", "#"});

struct FitCase {
    const char* name;
    BoardType layout;
    std::vector<std::string> board;
    Piece piece;
    // Where the piece's map begins, not its first block; it may lie off the board when the map's
    // outer rows or columns are empty.
    int row, col;
    bool fits;
    // Asks about the whole board, so it does not depend on the row and column above.
    bool placeableSomewhere;
};

// The given lines as the top rows of a board of `size` rows.
std::vector<std::string> AtTop(int size, std::vector<std::string> top) {
    // The empty rows are added after the given lines and so lie below them. One line with size 10
    // becomes row 9, over empty rows 0 to 8.
    top.resize(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
    return top;
}

const std::vector<std::string> kRowsAboveZeroFull = {"#########", "#########", "#########",
                                                     "#########", "#########", "#########",
                                                     "#########", "#########", "........."};

// The edge cases come in pairs, one position inside and the next one outside. A bar of five at
// column 4 covers 4..8 and fits on nine columns; from column 5 it would need column 9.
const FitCase kFitCases[] = {
    {"BarOfFiveAtTheRightEdgeOf9", BoardType::_99, {}, kBar5, 0, 4, true, true},
    {"BarOfFiveOverTheRightEdgeOf9", BoardType::_99, {}, kBar5, 0, 5, false, true},
    {"BarOfFiveAtTheRightEdgeOf8", BoardType::_88, {}, kBar5, 7, 3, true, true},
    {"BarOfFiveOverTheRightEdgeOf8", BoardType::_88, {}, kBar5, 7, 4, false, true},
    {"BarOfFiveAtTheRightEdgeOf10", BoardType::_1010, {}, kBar5, 9, 5, true, true},
    {"PoleOfFiveAtTheTopOf10", BoardType::_1010, {}, kPole5, 5, 9, true, true},
    {"PoleOfFiveOverTheTopOf10", BoardType::_1010, {}, kPole5, 6, 9, false, true},
    {"BelowTheBoard", BoardType::_99, {}, kDot, -1, 0, false, true},
    {"LeftOfTheBoard", BoardType::_99, {}, kDot, 0, -1, false, true},
    {"OnAFilledCell", BoardType::_99, {"#"}, kDot, 0, 0, false, true},
    {"OnACellFilledWithoutABlock", BoardType::_99, {"?"}, kDot, 0, 0, false, true},
    {"BetweenBlocks", BoardType::_99, {"#.#"}, kDot, 0, 1, true, true},
    // A map whose bottom row is empty may be dropped with that row below the board; the
    // availability test never tries that origin, so a board with room only there counts as full.
    {"EmptyBottomRowBelowTheBoard", BoardType::_99, kRowsAboveZeroFull, PieceOf({"#", "."}), -1, 3, true,
     false},
};

// GoogleTest finds this by the type's namespace and prints the case's name in a failure instead of
// the raw bytes, so it has to stay beside the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class ModelFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ModelFit, AnswersLikeTheBoard) {
    const FitCase& c = GetParam();
    const BoardModel m = ModelOf(c.layout, c.board);
    EXPECT_EQ(m.Fits(c.piece, c.row, c.col), c.fits);
    EXPECT_EQ(m.FitsByCells(c.piece, c.row, c.col), c.fits);
    EXPECT_EQ(m.PlaceableSomewhere(c.piece), c.placeableSomewhere);
}

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ModelFit, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KillCase {
    const char* name;
    BoardType layout;
    std::vector<std::string> board;
    Piece piece;
    int row, col;
    // The line numbers expected to clear, in rising order, because Bits lists them that way.
    std::vector<int> rows, cols, squares;
    bool magnets;
    // Blocks removed, each counted once even where two lines cross.
    int cells;
    int coins;
};

// Turns a line mask into the positions of its set bits, lowest first: binary 10001 gives 0 and 4.
// Sixteen places are enough for the ten lines of the largest board.
std::vector<int> Bits(unsigned m) {
    std::vector<int> out;
    for (int i = 0; i < 16; ++i)
        if (m & (1u << i)) out.push_back(i);
    return out;
}

// Row 0 and column 4 both lack just their shared cell (0, 4), so one single block completes the
// two at once.
const std::vector<std::string> kCross = {"....#....", "....#....", "....#....", "....#....", "....#....",
                                         "....#....", "....#....", "....#....", "####.####"};
const std::vector<std::string> kSquareButOne = {"###", "###", ".##"};
// The magnets stand in rows 5 and 2 with one block between them in row 4. The column is far from
// full, so only the link can clear it.
const std::vector<std::string> kMagnetColumn = {".........", ".........", ".........",
                                                "....M....", "....#....", ".........",
                                                "....M....", ".........", "........."};

// The coins grow faster than the lines: one line pays 1, two pay 3, three pay 6. In the crossing
// case 9 + 9 cells less the shared one make 17. Two rows and a square take 18 cells plus the 3 of
// the square's third row, 21. Cells filled without a block help to complete a row but are not
// removed, so four of them leave 4 blocks and the dropped one, 5. A magnet link likewise removes
// only the blocks found on its line.
const KillCase kKillCases[] = {
    {"RowAndColumnShareTheirCrossingCell", BoardType::_99, kCross, kDot, 0, 4, {0}, {4}, {}, false, 17, 3},
    {"SquareClearsOn9", BoardType::_99, kSquareButOne, kDot, 0, 0, {}, {}, {0}, false, 9, 1},
    {"SquareClearsNothingOn8", BoardType::_88, kSquareButOne, kDot, 0, 0, {}, {}, {}, false, 0, 0},
    {"SquareClearsNothingOn10", BoardType::_1010, kSquareButOne, kDot, 0, 0, {}, {}, {}, false, 0, 0},
    {"TwoRowsAndASquare",
     BoardType::_99,
     {"###......", ".########", ".########"},
     PieceOf({"#", "#"}),
     0,
     0,
     {0, 1},
     {},
     {0},
     false,
     21,
     6},
    {"TheTopRowOf10", BoardType::_1010, AtTop(10, {"#########."}), kDot, 9, 9, {9}, {}, {}, false, 10, 1},
    {"TwoPlainMagnetsClearTheirColumn", BoardType::_99, kMagnetColumn, kDot, 8, 0, {}, {4}, {}, true, 3, 1},
    {"AMagnetUnderIceDoesNotLink", BoardType::_99, {"M...m...."}, kDot, 8, 8, {}, {}, {}, false, 0, 0},
    {"APieceCarryingAMagnetLinksWithOne",
     BoardType::_99,
     {"M........"},
     PieceOf({"M"}),
     0,
     5,
     {0},
     {},
     {},
     true,
     2,
     1},
    {"MagnetsInRowIndex9NeverLink",
     BoardType::_1010,
     AtTop(10, {"M........M"}),
     kDot,
     0,
     0,
     {},
     {},
     {},
     false,
     0,
     0},
    {"MagnetsInRowIndex8Link",
     BoardType::_1010,
     AtTop(10, {"..........", "M........M"}),
     kDot,
     0,
     0,
     {8},
     {},
     {},
     true,
     2,
     1},
    {"MagnetsInTheTopRowOf8Link",
     BoardType::_88,
     AtTop(8, {"M......M"}),
     kDot,
     0,
     0,
     {7},
     {},
     {},
     true,
     2,
     1},
    {"CellsFilledWithoutABlockCompleteARowButDoNotClear",
     BoardType::_99,
     {"????####."},
     kDot,
     0,
     8,
     {0},
     {},
     {},
     false,
     5,
     1},
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class ModelKills : public ::testing::TestWithParam<KillCase> {};

TEST_P(ModelKills, AnswersLikeTheBoard) {
    const KillCase& c = GetParam();
    const BoardModel m = ModelOf(c.layout, c.board);
    // A kill set is asked for only where the piece fits, so a case with a wrong position stops
    // here instead of giving a misleading answer.
    ASSERT_TRUE(m.Fits(c.piece, c.row, c.col));
    // The mask form and the loop form have to give the same fixed answer.
    for (const KillSet& k : {m.Kills(c.piece, c.row, c.col), m.KillsByCells(c.piece, c.row, c.col)}) {
        EXPECT_THAT(Bits(k.rows), ElementsAreArray(c.rows));
        EXPECT_THAT(Bits(k.cols), ElementsAreArray(c.cols));
        EXPECT_THAT(Bits(k.squares), ElementsAreArray(c.squares));
        EXPECT_EQ(k.magnetActive, c.magnets);
        EXPECT_EQ(PopCount(k.cells), c.cells);
        EXPECT_EQ(CoinsForClear(k.GoldN()), c.coins);
    }
    // Placing changes the board, so it works on a copy; the coins it reports must be those of the
    // kill set worked out beforehand.
    BoardModel placed = m;
    EXPECT_EQ(placed.Place(c.piece, c.row, c.col).coins, c.coins);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelKills, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    std::vector<std::string> board;  // 9x9, missing top rows empty
    int bombStep;                    // of the bombs on the board
    Piece piece;
    int row, col;
    std::vector<std::string> after;  // after the placement and the bombs' and colours' step
    // Types not named here are expected to gain nothing.
    std::map<ItemType, int> gained;
    int exploded;
};

// The given lines as the bottom rows of a 9x9 board.
std::vector<std::string> Rows9(std::vector<std::string> bottom) {
    // Takes at most nine lines: the number of rows to add is an unsigned difference. Short lines
    // are then filled up with empty cells on the right.
    std::vector<std::string> out(9 - bottom.size(), ".........");
    out.insert(out.end(), bottom.begin(), bottom.end());
    for (auto& line : out) line.resize(9, '.');
    return out;
}

// The same after a single block was dropped on the top right cell.
std::vector<std::string> Dropped(std::vector<std::string> bottom) {
    std::vector<std::string> out = Rows9(std::move(bottom));
    // The first line is row 8, so this is the cell (8, 8) on which the cases without a clearing
    // drop their block.
    out[0][8] = '#';
    return out;
}

// In most cases the dot at column 8 completes row 0, and one clearing takes one layer: Z becomes
// s, s becomes a bare star, a bare star leaves. In the blast case the bomb at (1, 3) reaches zero
// and hits rows 0..2, columns 2..4: the star counts, both iced blocks lose their ice and stay,
// plain blocks vanish. In the colour case G moves on to O, O wraps round to P, and C and R both
// become P.
const PlaceCase kPlaceCases[] = {
    {"AStarUnderTwoIceLayersLosesOne", {"Z#######."}, 5, kDot, 0, 8, Rows9({"s........"}), {}, 0},
    {"TheLastIceLayerCountsForIce",
     {"s#######."},
     5,
     kDot,
     0,
     8,
     Rows9({"*........"}),
     {{ItemType::NormalIce2, 1}},
     0},
    {"AStarLeavesAndCounts", {"*#######."}, 5, kDot, 0, 8, Rows9({}), {{ItemType::Star, 1}}, 0},
    {"ABombStillCountingDownCounts", {"B#######."}, 5, kDot, 0, 8, Rows9({}), {{ItemType::Boom, 1}}, 0},
    {"ABombAtZeroDoesNotCount", {"B#######."}, 0, kDot, 0, 8, Rows9({}), {}, 0},
    {"AColourBlockCountsForTheFirstColour",
     {"C#######."},
     5,
     kDot,
     0,
     8,
     Rows9({}),
     {{ItemType::ColorPurple, 1}},
     0},
    {"ABombCountsDown", {"B........"}, 3, kDot, 8, 8, Dropped({"B........"}), {}, 0},
    {"ABombAtOneBlowsUpItsArea",
     {"...#i.", "...B#.", "..*b.."},
     1,
     kDot,
     8,
     8,
     Dropped({"....#", ".....", "...B."}),
     {{ItemType::Star, 1}, {ItemType::NormalIce2, 2}},
     1},
    {"ColoursStepInTheLevelsOrder", {"OCGR"}, 5, kDot, 8, 8, Dropped({"PPOP"}), {}, 0},
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class ModelPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ModelPlace, LeavesTheBoardAsTheGameDoes) {
    const PlaceCase& c = GetParam();
    BoardModel m = ModelOf(9, 9, true, Rows9(c.board), c.bombStep);
    // Red is left out on purpose, so the colour case also covers a block whose colour is not in
    // the level's order.
    const ItemType order[] = {ItemType::ColorPurple, ItemType::ColorGreen, ItemType::ColorOrange};
    m.SetColourOrder(order);
    Outcome o = m.Place(c.piece, c.row, c.col);
    // Settling comes after the clearing, so a bomb cleared by the drop no longer counts down. Its
    // outcome is added to the first because blasts collect targets too.
    o.Add(m.Settle());
    EXPECT_THAT(test::Picture(m), ElementsAreArray(c.after));
    // Goes over all item types, not just the expected ones, so a target counted by mistake fails
    // as well.
    for (int t = 0; t < kItemTypeCount; ++t) {
        auto it = c.gained.find(static_cast<ItemType>(t));
        EXPECT_EQ(o.gained[static_cast<size_t>(t)], it == c.gained.end() ? 0 : it->second)
            << ItemTypeName(static_cast<ItemType>(t));
    }
    EXPECT_EQ(o.bombsExploded, c.exploded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelPlace, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelBombs, AnIcedBombFreedByABlastStartsFromSix) {
    BoardModel m = ModelOf(9, 9, true, Rows9({"Bb"}), 1);
    // The bomb at (0, 0) goes from 1 to 0 and blows up. Its blast only breaks the ice of the
    // neighbour, which stays as a bomb with a fresh count.
    m.Settle();
    EXPECT_EQ(m.Type(0, 1), ItemType::Boom);
    EXPECT_EQ(m.BombStep(0, 1), 6);
    EXPECT_EQ(m.Type(0, 0), ItemType::Empty);
    // Freed this step, it counts down only from the next one.
    m.Settle();
    EXPECT_EQ(m.BombStep(0, 1), 5);
}

TEST(ModelHammer, BreaksTheClippedAreaIceAndAll) {
    BoardModel m = ModelOf(BoardType::_99, std::vector<std::string>(9, "#########"));
    const auto corner = m.Hammer(0, 0);
    ASSERT_TRUE(corner);
    // The area is three by three around the cell, cut off at the edges: 2 x 2 = 4 at a corner,
    // which leaves 81 - 4 = 77 filled.
    EXPECT_EQ(corner->blocksRemoved, 4);
    EXPECT_EQ(PopCount(m.FilledMask()), 77);
    // A target off the board gives no outcome at all, be it below row 0 or past column 8.
    EXPECT_FALSE(m.Hammer(-1, 4));
    EXPECT_FALSE(m.Hammer(4, 9));
    // On the top edge two rows of three columns remain, 6 cells.
    EXPECT_EQ(PopCount(m.HammerArea(8, 4)), 6);
    EXPECT_EQ(m.BombArea(4, 4), m.HammerArea(4, 4));

    BoardModel ice = ModelOf(BoardType::_99, Rows9({"I.W"}));
    // The hammer lands on the empty cell between the two iced ones and reaches both. Unlike a line
    // clearing it breaks all layers in one blow, four in total, and takes the magnet underneath
    // too, so the board ends up empty.
    const auto blow = ice.Hammer(0, 1);
    ASSERT_TRUE(blow);
    EXPECT_EQ(blow->gained[static_cast<size_t>(ItemType::NormalIce2)], 2);
    EXPECT_EQ(blow->gained[static_cast<size_t>(ItemType::Magnet)], 1);
    EXPECT_EQ(blow->iceLayers, 4);
    EXPECT_EQ(ice.FilledMask(), 0);
}

// ---- the changes the board lays onto its nodes

struct Logged {
    CellChange::Kind kind;
    int row, col;
    ItemType before, after;
    bool counted;
    bool operator==(const Logged&) const = default;
};

void PrintTo(const Logged& l, std::ostream* os) {
    *os << static_cast<int>(l.kind) << " at " << l.row << "," << l.col << " " << ItemTypeName(l.before)
        << "->" << ItemTypeName(l.after) << (l.counted ? " counted" : "");
}

std::vector<Logged> Read(const CellChanges& log, int cols) {
    std::vector<Logged> out;
    for (const CellChange& c : log)
        out.push_back({c.kind, c.index / cols, c.index % cols, c.before, c.after, c.counted});
    return out;
}

using K = CellChange::Kind;
constexpr ItemType kN = ItemType::Normal, kE = ItemType::Empty;

TEST(ModelLog, AClearingTakesRowsThenColumnsThenSquaresEachCellOnceAndPaysAsPlaceDoes) {
    // Row 0 and column 0 lack their corner; the square at the corner is full but for it too.
    const std::vector<std::string> pic =
        Rows9({"#........", "*........", "#........", "#........", "#........", "#........", "###......",
               "###......", ".#######s"});
    const std::pair<int, int> one{0, 0};
    const Piece cell = Piece::FromCells({&one, 1});
    BoardModel placed = ModelOf(BoardType::_99, pic), logged = placed;
    const Outcome whole = placed.Place(cell, 0, 0);
    CellChanges log;
    const KillSet kills = logged.Put(cell, 0, 0);
    const Outcome stepwise = logged.Clear(kills, &log);
    EXPECT_EQ(logged, placed);
    EXPECT_EQ(stepwise.coins, whole.coins);
    EXPECT_EQ(stepwise.coins, 6) << "a row, a column and a square";
    EXPECT_EQ(stepwise.gained, whole.gained);
    EXPECT_EQ(stepwise.blocksRemoved, whole.blocksRemoved);

    std::vector<Logged> expected;
    for (int c = 0; c < 8; ++c) expected.push_back({K::Removed, 0, c, kN, kE, true});
    expected.push_back({K::Peeled, 0, 8, ItemType::StarIce, ItemType::Star, true});
    for (int r = 1; r < 7; ++r) expected.push_back({K::Removed, r, 0, kN, kE, true});
    expected.push_back({K::Removed, 7, 0, ItemType::Star, kE, true});
    expected.push_back({K::Removed, 8, 0, kN, kE, true});
    for (const auto& [r, c] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 2}})
        expected.push_back({K::Removed, r, c, kN, kE, true});
    EXPECT_THAT(Read(log, 9), ElementsAreArray(expected));

    // A kill set found before the pause passes over cells emptied meanwhile.
    CellChanges again;
    EXPECT_EQ(logged.Clear(kills, &again).blocksRemoved, 1);
    EXPECT_THAT(Read(again, 9), ElementsAre(Logged{K::Removed, 0, 8, ItemType::Star, kE, true}));
}

TEST(ModelLog, SettlingCountsDownEveryRegisteredBombThenBlastsEachAfterItsAreaThenRecolours) {
    BoardModel m(9, 9, true);
    const ItemType order[] = {ItemType::ColorPurple, ItemType::ColorGreen};
    m.SetColourOrder(order);
    m.Lay(0, 0, ItemType::Boom, 1);
    m.Lay(0, 1, kN);
    m.Lay(0, 5, ItemType::Boom, 3);
    m.Lay(2, 7, ItemType::ColorPurple);
    m.Lay(4, 4, ItemType::Boom, BoardModel::kUnregistered);  // brought by a piece: never counts down
    CellChanges log;
    const Outcome o = m.Settle(&log);
    EXPECT_EQ(o.bombsExploded, 1);
    EXPECT_THAT(Read(log, 9),
                ElementsAre(Logged{K::Countdown, 0, 0, ItemType::Boom, ItemType::Boom, true},
                            Logged{K::Countdown, 0, 5, ItemType::Boom, ItemType::Boom, true},
                            Logged{K::Removed, 0, 0, ItemType::Boom, kE, false},
                            Logged{K::Removed, 0, 1, kN, kE, true},
                            Logged{K::Exploded, 0, 0, ItemType::Boom, kE, false},
                            Logged{K::Recoloured, 2, 7, ItemType::ColorPurple, ItemType::ColorGreen, false}));
    EXPECT_EQ(log[1].bombStep, 2);
    EXPECT_EQ(m.BombStep(0, 5), 2);
}

TEST(ModelLog, TheHammerThawsThenRemovesAndTalliesFollowTheCells) {
    BoardModel m = ModelOf(BoardType::_99, Rows9({"s*ZMWBbC.", "I.W"}));
    const std::pair<ItemType, int> tallies[] = {{ItemType::NormalIce2, 6},
                                                {ItemType::Star, 3},
                                                {ItemType::Magnet, 3},
                                                {ItemType::Boom, 2},
                                                {ItemType::Color, 1}};
    for (auto [key, n] : tallies) EXPECT_EQ(m.Tally(key), n) << ItemTypeName(key);
    CellChanges log;
    ASSERT_TRUE(m.Hammer(1, 1, &log));
    EXPECT_THAT(Read(log, 9),
                ElementsAre(Logged{K::Thawed, 0, 0, ItemType::NormalIce2, kN, true},
                            Logged{K::Removed, 0, 0, kN, kE, true},
                            Logged{K::Thawed, 0, 2, ItemType::MagnetIce2, ItemType::Magnet, true},
                            Logged{K::Removed, 0, 2, ItemType::Magnet, kE, true},
                            Logged{K::Thawed, 1, 0, ItemType::StarIce, ItemType::Star, true},
                            Logged{K::Removed, 1, 0, ItemType::Star, kE, true},
                            Logged{K::Removed, 1, 1, ItemType::Star, kE, true},
                            Logged{K::Thawed, 1, 2, ItemType::StarIce2, ItemType::Star, true},
                            Logged{K::Removed, 1, 2, ItemType::Star, kE, true}));
    EXPECT_EQ(m.Tally(ItemType::NormalIce2), 2);
    EXPECT_EQ(m.Tally(ItemType::Star), 0);
}

// ---- the bit masks against the loops, on random boards of every layout with the shipped shapes

std::vector<Piece> ShippedPieces() {
    // The folder is read in no fixed order. That does no harm, because the random numbers are
    // drawn for the boards alone and not per piece.
    std::vector<Piece> out;
    for (auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "ShapeData")) {
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(e.path()));
        IntGrid g;
        g.cols = j["chessBoardSize"];
        g.cells = j["map"].get<std::vector<int>>();
        // The map is one flat list, so the number of rows follows from its length: 6 cells with 3
        // columns make 2 rows.
        g.rows = static_cast<int>(g.cells.size()) / g.cols;
        out.push_back(Piece::FromGrid(g));
    }
    return out;
}

TEST(ModelForms, BitMasksAndCellLoopsAgreeOnRandomBoards) {
    std::vector<Piece> pieces = ShippedPieces();
    ASSERT_GE(pieces.size(), 20u);
    // Pieces that carry a magnet on their first cell, to link lines.
    const size_t shipped = pieces.size();
    for (size_t i = 0; i < shipped; ++i) {
        Piece p = pieces[i];
        p.Carry(p.Row(0), p.Col(0), ItemType::Magnet);
        pieces.push_back(p);
    }
    Random rnd(7);
    const char kinds[] = "####?iIM*mBC";
    int fits = 0, kills = 0;
    // The shipped layouts, and two odd ones that take the general path.
    for (const BoardModel& empty :
         {BoardModel::ForLayout(BoardType::_88), BoardModel::ForLayout(BoardType::_99),
          BoardModel::ForLayout(BoardType::_1010), BoardModel(6, 10, false), BoardModel(10, 7, true)})
        for (int round = 0; round < 40; ++round) {
            BoardModel m = empty;
            const int density = rnd.Range(30, 85);
            for (int r = 0; r < m.Rows(); ++r)
                for (int c = 0; c < m.Cols(); ++c) {
                    if (rnd.Range(0, 100) >= density) continue;
                    const char ch = kinds[rnd.Range(0, static_cast<int>(sizeof(kinds) - 1))];
                    if (ch == '?')
                        m.Fill(r, c);
                    else
                        m.Lay(r, c, static_cast<ItemType>(test::ItemOfChar(ch)));
                }
            for (const Piece& p : pieces) {
                CellMask everywhere = 0;
                bool onBoard = false;
                for (int r = -2; r < m.Rows() + 1; ++r)
                    for (int c = -2; c < m.Cols() + 1; ++c) {
                        const bool f = m.FitsByCells(p, r, c);
                        ASSERT_EQ(m.Fits(p, r, c), f) << r << "," << c;
                        ++fits;
                        if (!f) continue;
                        everywhere |= m.Bit(r + p.MinRow(), c + p.MinCol());
                        onBoard = onBoard || m.OnBoard(r, c);
                        ASSERT_EQ(m.Kills(p, r, c), m.KillsByCells(p, r, c)) << r << "," << c;
                        ++kills;
                    }
                ASSERT_TRUE(m.FitMask(p) == everywhere);
                ASSERT_EQ(m.PlaceableSomewhere(p), onBoard);
            }
        }
    // Both answers were exercised often enough to mean something.
    EXPECT_GT(kills, 1000);
    EXPECT_GT(fits - kills, 1000);
}

}  // namespace
}  // namespace qd
