// Every shipped table row, level file and shape file loads without a logged error and refers only
// to things that exist.
#include <gtest/gtest.h>

#include <set>

#include "context/context.h"
#include "context/types.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "data/map_file_mgr.h"
#include "engine/log.h"

namespace qd {
namespace {

TEST(ShippedContent, EverythingLoadsAndFitsTogether) {
    GameContext ctx;  // the assets beside the sources
    // Set up before the first load, so errors logged by any of the loads below are collected for
    // the last check.
    log::Capture capture;
    ASSERT_EQ(ExcelConfig::Instance().LoadResource(), HeaderCheck::Passed);
    const Table& t = *ExcelConfig::Instance().Config();
    auto& levels = MapFileMgr<LevelFile>::Instance();
    auto& shapes = MapFileMgr<ShapeFile>::Instance();
    const int levelCount = levels.LoadAll(MapFileType::Data);
    const int shapeCount = shapes.LoadAll(MapFileType::ShapeData);
    // Stops here when nothing was loaded; the loops below would otherwise pass without checking a
    // single file.
    ASSERT_GT(levelCount, 0);
    ASSERT_GT(shapeCount, 0);

    // Shapes: 0/1 grids with a cell in every edge row and column (the grid is the bounding box).
    for (auto& [id, s] : shapes.allLevelFile) {
        const IntGrid& g = s.getRunTimeMap();
        // Collects the rows and columns that hold a filled cell. The sizes must equal the grid's,
        // so no row or column may be blank, inner ones included: a 2x3 grid with a blank last
        // column gives 2 columns instead of 3.
        std::set<int> rows, cols;
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.cols; ++c) {
                EXPECT_TRUE(g.at(r, c) == 0 || g.at(r, c) == 1) << "shape " << id;
                if (g.at(r, c)) rows.insert(r), cols.insert(c);
            }
        EXPECT_EQ(static_cast<int>(rows.size()), g.rows) << "shape " << id;
        EXPECT_EQ(static_cast<int>(cols.size()), g.cols) << "shape " << id;
        // An item's attribute is added only to a tray snapshot, so a library shape must come
        // without one.
        EXPECT_FALSE(s.mapAttribute) << "shape " << id;
        EXPECT_TRUE(s.n1 >= 0 && s.n2 >= 0 && s.n3 >= 0) << "shape " << id;
    }
    // Levels: square boards of a known layout holding item types; a bomb has its countdown.
    auto checkLevel = [&](const LevelFile& l) {
        EXPECT_TRUE(l.chessBoardSize == 8 || l.chessBoardSize == 9 || l.chessBoardSize == 10) << l.levelID;
        EXPECT_EQ(l.GetTotalRow(), l.GetTotalCol()) << l.levelID;
        for (int r = 0; r < l.GetTotalRow(); ++r)
            for (int c = 0; c < l.GetTotalCol(); ++c) {
                const int v = l.GetMap(r, c);
                EXPECT_TRUE(IsValidItemType(v)) << l.levelID;
                // The countdown is stored as the cell's attribute and not in the map value, so a
                // bomb cell without an attribute has none.
                if (v == static_cast<int>(ItemType::Boom)) {
                    EXPECT_NE(l.mapAttribute.GetAttribute(r, c), nullptr) << l.levelID;
                }
            }
    };
    for (auto& [id, l] : levels.allLevelFile) checkLevel(l);

    // Tables.
    ASSERT_FALSE(t.global.empty());
    for (const std::string& id : t.Getglobal().SimpleStep()) EXPECT_NE(shapes.GetFile(id), nullptr) << id;
    const auto simpleList = t.Getglobal().SimpleList();
    // The list is an optional, so it has to be checked before the loop dereferences it. Its
    // numbers become text because shape files are looked up by text id.
    ASSERT_TRUE(simpleList);
    for (int n : *simpleList) EXPECT_NE(shapes.GetFile(std::to_string(n)), nullptr) << n;
    ASSERT_FALSE(t.GoldData.empty());
    EXPECT_GT(t.GetGoldData().Gold_Default, 0);
    // The equal count works together with the lookup below: each row must find its file, and a
    // level file without a row shows up as a difference in the totals.
    EXPECT_EQ(static_cast<int>(t.LevelData.size()), levelCount);
    for (const LevelDataDefine& row : t.LevelData) {
        EXPECT_NE(levels.GetFile(std::to_string(row.ID)), nullptr) << row.ID;
        EXPECT_FALSE(row.SuccessCondition().empty()) << row.ID;
        for (auto [type, count] : row.SuccessCondition())
            EXPECT_TRUE(IsValidItemType(type) && count > 0) << row.ID;
        // The colours are item types too, limited to the range 14 to 17.
        for (int colour : row.DiscolorDeploy()) EXPECT_TRUE(colour >= 14 && colour <= 17) << row.ID;
        EXPECT_GT(row.Difficulty_K, 0) << row.ID;
    }
    for (const GuideDataDefine& g : t.GuideData) {
        const auto guideList = g.GuideList();
        ASSERT_TRUE(guideList) << g.ID;
        EXPECT_GE(guideList->size(), 3u) << g.ID;
        for (int n : *guideList) EXPECT_NE(shapes.GetFile(std::to_string(n)), nullptr) << g.ID;
        ASSERT_TRUE(g.PropsID()) << g.ID;
        EXPECT_TRUE(IsValidItemType(*g.PropsID())) << g.ID;
        // A guide's board has the id 10000 + ID, so guide 3 uses "10003". LoadSpecial must succeed
        // first: it fills specialLevelFile, and at() on a missing key throws.
        ASSERT_TRUE(levels.LoadSpecial(10000 + g.ID)) << g.ID;
        const LevelFile& map = levels.specialLevelFile.at(std::to_string(10000 + g.ID));
        checkLevel(map);
    }
    std::set<std::string> keys;
    for (const languageDefine& row : t.language) {
        // insert() reports false in `second` when the key is already there, which exposes a
        // repeated id.
        EXPECT_TRUE(keys.insert(row.ID).second) << "duplicate key " << row.ID;
        for (const std::string* text : {&row.c_chs, &row.c_english, &row.c_portuguese, &row.c_russian})
            EXPECT_FALSE(text->empty()) << row.ID;
    }
    EXPECT_TRUE(keys.contains("LEVEL"));
    EXPECT_EQ(LocalizationMgr::Instance().m_AllLanguage.size(), 4u);
    // Turns each captured error into a failure with its own text, so one run lists all of them.
    for (const std::string& line : capture.Errors()) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace qd
