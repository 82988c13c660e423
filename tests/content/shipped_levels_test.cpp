// The shipped levels, shapes, tutorials and prices as a player meets them: every level can be
// played to its end, the supply's weights work as ten-thousandths, and each tutorial's first
// piece does what its lesson says.
#include <gtest/gtest.h>

#include <set>

#include "context/context.h"
#include "context/types.h"
#include "data/excel_config.h"
#include "data/map_file_mgr.h"
#include "gameplay/board_model.h"

namespace qd {
namespace {

// Loads the real tables, maps and shapes afresh before each test. The loaders live as singletons,
// so the fixture keeps references to them and the tests read through those.
class ShippedLevels : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on
        // tables that failed to load.
        ASSERT_EQ(ExcelConfig::Instance().LoadResource(), HeaderCheck::Passed);
        levelCount = levels.LoadAll(MapFileType::Data);
        shapes.LoadAll(MapFileType::ShapeData);
    }
    const Table& tables() const { return *ExcelConfig::Instance().Config(); }

    // The level's map on the 9x9 board, as the board lays it out.
    BoardModel Laid(const LevelFile& file, std::span<const int> colours) const {
        BoardModel m = BoardModel::ForLayout(BoardType::_99);
        std::vector<ItemType> order;
        for (int c : colours) order.push_back(static_cast<ItemType>(c));
        m.SetColourOrder(order);
        for (int r = 0; r < file.GetTotalRow(); ++r)
            for (int c = 0; c < file.GetTotalCol(); ++c) {
                const int v = file.GetMap(r, c);
                // Zero and negative map values leave the cell empty.
                if (v <= 0) continue;
                const LevelAttribute* a = file.mapAttribute.GetAttribute(r, c);
                // The last argument comes from the cell's attribute for a Boom that has one. A
                // Boom without an attribute gets 5, and so does a cell of another type, even if it
                // carries an attribute.
                m.Lay(r, c, static_cast<ItemType>(v),
                      v == static_cast<int>(ItemType::Boom) && a ? a->value : 5);
            }
        return m;
    }

    // Members are built in the order they are declared, so the context exists before the
    // Instance() calls below run, and it is destroyed after the references are gone.
    GameContext ctx;  // the assets beside the sources
    MapFileMgr<LevelFile>& levels = MapFileMgr<LevelFile>::Instance();
    MapFileMgr<ShapeFile>& shapes = MapFileMgr<ShapeFile>::Instance();
    int levelCount = 0;
};

// Both ends count as colours. The test relies on the colour values lying next to each other in
// ItemType, from ColorPurple to ColorRed.
bool IsColour(int t) {
    return t >= static_cast<int>(ItemType::ColorPurple) && t <= static_cast<int>(ItemType::ColorRed);
}

TEST_F(ShippedLevels, EveryLevelHasItsRowAFittingMapAndTargetsItsRulesCanServe) {
    ASSERT_GE(levelCount, 120) << "ten pages of the level list";
    // Equal counts let the loop index the table by i without running past its end, and show that
    // no map lacks a row.
    ASSERT_EQ(static_cast<int>(tables().LevelData.size()), levelCount);
    const std::set<int> collectable = {static_cast<int>(ItemType::Star),
                                       static_cast<int>(ItemType::NormalIce2),
                                       static_cast<int>(ItemType::Magnet), static_cast<int>(ItemType::Boom)};
    for (int i = 0; i < levelCount; ++i) {
        const LevelDataDefine& row = tables().LevelData[static_cast<size_t>(i)];
        SCOPED_TRACE("level " + std::to_string(row.ID));
        // Row 0 holds level 1, row 119 level 120. The tutorial test relies on this when it looks
        // up a level at index level - 1.
        EXPECT_EQ(row.ID, i + 1) << "rows in level order, without gaps";
        const LevelFile* file = levels.GetFile(std::to_string(row.ID));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetTotalCol(), 9);
        EXPECT_EQ(file->GetTotalRow(), 9);
        // Below 1 the weights fall short of 10000 and every draw past them logs an error.
        EXPECT_GE(row.Difficulty_K, 1.0f);
        const std::vector<int> colours = row.DiscolorDeploy();
        const BoardModel m = Laid(*file, colours);
        // Nothing clears before the first piece but a line two magnets link on purpose.
        const KillSet k = m.Kills();
        // An empty KillSet passes, and so does one with an active magnet as long as no square is
        // full. A full square fails even when a magnet is active.
        EXPECT_TRUE(k == KillSet{} || (k.magnetActive && k.squares == 0))
            << "a full line or square at the start";
        bool colourBlocks = false;
        // Map values from Color upwards are taken as colour blocks, so this covers the generic
        // Color as well as the named colours that IsColour accepts.
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                colourBlocks |= file->GetMap(r, c) >= static_cast<int>(ItemType::Color);
        EXPECT_TRUE(!colourBlocks || !colours.empty()) << "colour blocks without a colour order";
        const auto targets = row.SuccessCondition();
        ASSERT_FALSE(targets.empty());
        for (auto [type, count] : targets) {
            EXPECT_GT(count, 0);
            // Ice is booked under NormalIce2 and a colour block counts for the colour it shows:
            // any other target (NormalIce, Color) is never collected.
            EXPECT_TRUE(collectable.contains(type) || IsColour(type)) << "target type " << type;
            if (IsColour(type)) {
                // A target colour missing from the order could not be met, since blocks take their
                // colours from that order.
                EXPECT_NE(std::find(colours.begin(), colours.end(), type), colours.end())
                    << "colour " << type << " is not in the colour order";
            }
        }
    }
}

TEST_F(ShippedLevels, ShapeWeightsAreTenThousandthsAndTheReliefStartsWithTheSingleCell) {
    ASSERT_GE(shapes.allLevelFile.size(), 35u);
    ASSERT_LE(shapes.allLevelFile.size(), 45u);
    const auto order = tables().Getglobal().SimpleList();
    ASSERT_TRUE(order);
    const std::set<int> listed(order->begin(), order->end());
    // One sum for each of the three weights n1, n2 and n3, which are checked separately against
    // 10000.
    double sum[3] = {0, 0, 0};
    std::set<std::vector<int>> grids;
    for (const auto& [id, s] : shapes.allLevelFile) {
        SCOPED_TRACE("shape " + id);
        // Weights of unlisted shapes are left out of the sums. Moving a shape with weight 500 off
        // the list would leave its phase at 9500 and also trip the check below.
        if (listed.contains(std::stoi(id))) sum[0] += s.n1, sum[1] += s.n2, sum[2] += s.n3;
        if (s.n1 > 0 || s.n2 > 0 || s.n3 > 0) {
            EXPECT_TRUE(listed.contains(std::stoi(id))) << "weighted but never drawn";
        }
        const IntGrid& g = s.getRunTimeMap();
        std::vector<int> key = g.cells;
        // The column count is part of the key because flat cells alone do not tell shapes apart: a
        // row of four and a column of four both hold 1,1,1,1, but end in 4 and 1.
        key.push_back(g.cols);
        EXPECT_TRUE(grids.insert(key).second) << "the same piece twice";
    }
    for (double phase : sum) EXPECT_DOUBLE_EQ(phase, 10000.0);
    const auto relief = tables().Getglobal().SimpleStep();
    ASSERT_FALSE(relief.empty());
    // The front entry of the relief list is the shape named as the last resort, so the order of
    // that list matters.
    const ShapeFile* last = shapes.GetFile(relief.front());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->map, std::vector<int>{1}) << "the board's last resort is the single cell";
}

// The hand's target of each tutorial and what its first piece must do there.
enum class Lesson { Row, Square, MagnetRow, ColourRow };
// Row and col count from zero and give the cell the hand points at. The level number is used three
// ways: as the guide's ID, as the level to lay out, and with 10000 added as the name of the
// confining map.
struct TutorialCase {
    int level, row, col;
    Lesson lesson;
};

TEST_F(ShippedLevels, EachTutorialsSlotOnePieceFitsOnlyAtTheHandsTargetAndCompletesItsLesson) {
    const TutorialCase cases[] = {
        {1, 4, 7, Lesson::Row},
        {2, 3, 5, Lesson::Square},
        {5, 4, 5, Lesson::MagnetRow},
        {10, 4, 5, Lesson::ColourRow},
    };
    // A tutorial added to the table without a case here fails at once instead of going unchecked.
    ASSERT_EQ(tables().GuideData.size(), std::size(cases));
    for (const TutorialCase& c : cases) {
        SCOPED_TRACE("tutorial of level " + std::to_string(c.level));
        const GuideDataDefine* guide = nullptr;
        for (const GuideDataDefine& g : tables().GuideData)
            if (g.ID == c.level) guide = &g;
        ASSERT_NE(guide, nullptr);
        // Level 5, for example, loads the special map 10005.
        ASSERT_TRUE(levels.LoadSpecial(10000 + c.level));
        const LevelFile& confine = levels.specialLevelFile.at(std::to_string(10000 + c.level));
        const LevelDataDefine& row = tables().LevelData.at(static_cast<size_t>(c.level - 1));
        BoardModel m = Laid(*levels.GetFile(std::to_string(c.level)), row.DiscolorDeploy());
        // Positive cells of the confining map are blocked on top of the level's own layout. Cells
        // already filled are left alone, so the magnets and colours laid there keep their types
        // for the checks below.
        for (int r = 0; r < confine.GetTotalRow(); ++r)
            for (int col = 0; col < confine.GetTotalCol(); ++col)
                if (confine.GetMap(r, col) > 0 && !m.Filled(r, col)) m.Fill(r, col);
        EXPECT_FALSE(m.Filled(c.row, c.col)) << "the hand points at a free cell";

        const auto ids = guide->GuideList();
        ASSERT_TRUE(ids && ids->size() >= 3);
        // Index 1 is the piece in slot one, counted from zero, which is why an item must name slot
        // 1 further down.
        const ShapeFile* shape = shapes.GetFile(std::to_string((*ids)[1]));
        ASSERT_NE(shape, nullptr);
        Piece piece = Piece::FromGrid(shape->getRunTimeMap());
        // A guide without an item reads as 0, and the piece then stays plain.
        const int item = guide->PropsID().value_or(0);
        if (item != 0) {
            const auto pos = guide->PropsPos();
            ASSERT_TRUE(pos);
            ASSERT_EQ(pos->slot, 1) << "the item rides on the piece the hand moves";
            // The item has to be on the piece before Kills is asked, or the magnet lesson would
            // see no second magnet.
            ASSERT_TRUE(piece.Carry(pos->row, pos->col, static_cast<ItemType>(item)));
        }
        ASSERT_TRUE(m.Fits(piece, c.row, c.col));
        // The mask has one bit for each place the piece fits. One bit here, together with the fit
        // just checked, proves that the hand's target is that place.
        EXPECT_EQ(PopCount(m.FitMask(piece)), 1) << "the confinement leaves the piece one place";

        bool colourInRow = false;
        // Row 4 is fixed here and in the two lessons below because the magnet and colour cases
        // both aim at row 4. The types are read before Place clears the row.
        for (int col = 0; col < 9; ++col) colourInRow |= IsColour(static_cast<int>(m.Type(4, col)));
        const KillSet k = m.Kills(piece, c.row, c.col);
        switch (c.lesson) {
            case Lesson::Row:
                // The rows are a bit mask: row 4 is bit 4, value 16. Other rows may be set too
                // without failing the lesson.
                EXPECT_TRUE(k.rows & (1u << c.row));
                EXPECT_FALSE(k.magnetActive);
                break;
            case Lesson::Square: EXPECT_NE(k.squares, 0); break;
            case Lesson::MagnetRow:
                // the piece brings the second magnet into the row that holds the first
                EXPECT_EQ(item, static_cast<int>(ItemType::Magnet));
                EXPECT_TRUE(k.magnetActive);
                EXPECT_TRUE(k.rows & (1u << 4));
                break;
            case Lesson::ColourRow:
                EXPECT_TRUE(colourInRow);
                EXPECT_TRUE(k.rows & (1u << 4));
                break;
        }
        // The cleared items count for the level's own targets.
        const Outcome out = m.Place(piece, c.row, c.col);
        int gained = 0;
        // The gains are indexed by item type, so the sum picks out just the types this level asks
        // for. One collected item is enough.
        for (auto [type, count] : row.SuccessCondition()) gained += out.gained[static_cast<size_t>(type)];
        EXPECT_GT(gained, 0) << "the lesson's clear collects none of the level's targets";
    }
}

TEST_F(ShippedLevels, PricesLeaveARevivalWithinReachAfterAFewWins) {
    const GoldDataDefine& g = tables().GetGoldData();
    EXPECT_GE(g.Gold_Level, 1) << "the success pop-up waits for its coin flight";
    EXPECT_GT(g.Gold_perAD, 0);
    EXPECT_GT(g.Gold_Day, 0);
    // The start gold plus the coins of five wins must cover a revival. With 100 at the start and
    // 20 a win, for instance, the price could be at most 200.
    EXPECT_LE(g.Price_Revival, g.Gold_Default + 5 * g.Gold_Level);
    // The props cost less than a revival, so they are bought now and then.
    EXPECT_LT(g.Price_ChangeProp, g.Price_Revival);
    EXPECT_LT(g.Price_HammerProp, g.Price_Revival);
    // Together with the two checks above this fixes the order of prices: changing a piece costs no
    // more than the hammer, and both cost less than a revival.
    EXPECT_LE(g.Price_ChangeProp, g.Price_HammerProp);
}

}  // namespace
}  // namespace qd
