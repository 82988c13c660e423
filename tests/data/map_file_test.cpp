// Level and shape map files: grids, shape caches, attributes, JSON, and the numbered scan.
#include "data/map_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "context/context.h"
#include "data/map_file_mgr.h"
#include "support/files.h"

namespace qd {
namespace {

using nlohmann::json;

// Checks the map records from JSON text to grid and back, then the libraries that load numbered
// files from an assets folder. The record tests parse inline text or call Create, and look at
// row-major access, cached shape grids and cell attributes. The library tests write files first,
// build a context on that folder, and then scan upward from 1 until a number is missing. A broken
// record throws, which ends the running load and reaches the scheduler's error hook. Shape
// dereferences the parse result, so it needs text that holds a record.
ShapeFile Shape(const std::string& text) { return *ParseMapFileText<ShapeFile>(text, "test"); }

TEST(MapFile, ShapeCachesAreTopFirstAndUpsideDownAndKept) {
    // A T with its bar on top.
    ShapeFile t = Shape(R"({"levelID":"7","chessBoardSize":3,"map":[1,1,1,0,1,0],"n1":1.5})");
    EXPECT_EQ(t.GetTotalRow(), 2);
    EXPECT_EQ(t.GetTotalCol(), 3);
    const IntGrid& top = t.getRunTimeMap();
    const IntGrid& bottom = t.getRevertRunTimeMap();
    EXPECT_EQ(top, (IntGrid{2, 3, {1, 1, 1, 0, 1, 0}}));
    EXPECT_EQ(bottom, (IntGrid{2, 3, {0, 1, 0, 1, 1, 1}}));
    // Both grids were built by the calls above, so this edit reaches the map but not them. Row 0
    // of the top-first grid is row 1 of the upside-down one, which is why the same cell is read at
    // (0, 0) and at (1, 0).
    t.SetMap(0, 0, 0);
    EXPECT_EQ(t.getRunTimeMap().at(0, 0), 1);
    EXPECT_EQ(t.getRevertRunTimeMap().at(1, 0), 1);
    EXPECT_EQ(&t.getRunTimeMap(), &top);
    EXPECT_THROW(top.at(2, 0), std::out_of_range);
}

TEST(MapFile, GridAccessIsRowMajorAndChecked) {
    LevelFile f = BaseMapFile::Create<LevelFile>("5", 3, 4);
    EXPECT_EQ(f.levelID, "5");
    EXPECT_EQ(f.map, std::vector<int>(12, 0));
    f.SetMap(2, 1, 10);
    // The first coordinate is the row and the second the column: with width 4, cell (2, 1) is
    // index 1 + 2 * 4 = 9.
    EXPECT_EQ(f.map[1 + 2 * 4], 10);
    EXPECT_EQ(f.GetMap(2, 1), 10);
    EXPECT_EQ(f.GetTotalRow(), 3);
    // Each coordinate is checked by itself, not just the flat index. (0, 4) would be index 4 and
    // (1, 5) index 9, both inside the 12 cells but belonging to another row.
    for (auto [x, y] : {std::pair{3, 0}, {0, 4}, {-1, 0}, {0, -1}, {1, 5}})
        EXPECT_THROW(f.GetMap(x, y), std::out_of_range);
    EXPECT_TRUE(f.mapAttribute.mapAttribute.empty());
    EXPECT_FALSE(BaseMapFile::Create<ShapeFile>("1", 1, 1).mapAttribute);
    EXPECT_EQ(BaseMapFile{}.GetTotalRow(), 0);  // no division by a zero width
}

TEST(MapFile, AttributesByCellKey) {
    LevelMapAttribute a;
    EXPECT_EQ(a.GetAttribute(2, 7), nullptr);
    a.SetAttribute(2, 7, {9});
    // Setting a cell again replaces its value. The key is the text "2,7", so the order of the
    // coordinates matters and (7, 2) stays empty.
    a.SetAttribute(2, 7, {8});
    ASSERT_NE(a.GetAttribute(2, 7), nullptr);
    EXPECT_EQ(a.GetAttribute(2, 7)->value, 8);
    EXPECT_EQ(a.mapAttribute.begin()->first, "2,7");
    EXPECT_EQ(a.GetAttribute(7, 2), nullptr);
    a.Clear();
    EXPECT_TRUE(a.mapAttribute.empty());
}

TEST(MapFile, AbsentAttributesAndTheirJson) {
    const auto level =
        ParseMapFileText<LevelFile>(R"({"levelID":"1","chessBoardSize":2,"map":[0,4,0,0]})", "t");
    ASSERT_TRUE(level);
    // A level without attributes gets an empty container that can be queried directly, while a
    // shape gets none at all, so shape code has to test for it first.
    EXPECT_EQ(level->mapAttribute.GetAttribute(0, 1), nullptr);
    EXPECT_FALSE(Shape(R"({"levelID":"1","chessBoardSize":1,"map":[1]})").mapAttribute);
    EXPECT_FALSE(Shape(R"({"levelID":"1","chessBoardSize":1,"map":[1],"mapAttribute":null})").mapAttribute);

    // The width comes after the map here, so the check of cell count against width cannot depend
    // on member order.
    const auto bomb = ParseMapFileText<LevelFile>(
        R"({"map":[10,0],"mapAttribute":{"mapAttribute":{"0,0":{"value":6}}},"chessBoardSize":2,"levelID":"4"})",
        "t");
    ASSERT_TRUE(bomb && bomb->mapAttribute.GetAttribute(0, 0));
    EXPECT_EQ(bomb->mapAttribute.GetAttribute(0, 0)->value, 6);
    const json written = ToJson(*bomb);
    EXPECT_EQ(written, json::parse(R"({"levelID":"4","chessBoardSize":2,"map":[10,0],
                                      "mapAttribute":{"mapAttribute":{"0,0":{"value":6}}}})"));
    // Members that were absent are written with their defaults, and missing attributes as null.
    // 0.25 is exact in binary, so the float compares equal after the round trip.
    EXPECT_EQ(
        ToJson(Shape(R"({"levelID":"2","chessBoardSize":1,"map":[1,1],"n2":0.25})")),
        json::parse(
            R"({"levelID":"2","chessBoardSize":1,"map":[1,1],"n1":0,"n2":0.25,"n3":0,"mapAttribute":null})"));
}

TEST(MapFile, HostileTextsAreRefusedOrSkipped) {
    // Blank text and a JSON null mean no record, which is a normal result and not a format error.
    for (const char* empty : {"", "  \n\t", "null"})
        EXPECT_FALSE(ParseMapFileText<LevelFile>(empty, "t")) << empty;
    // Each text breaks one rule. Types must match exactly, so "9", 1.5 and true are not integers.
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits, and 1e400 exceeds even a double. The
    // width must be present and positive and must divide the cell count, so 3 cells at width 2 are
    // refused.
    const char* bad[] = {
        "{",
        "{\"levelID\":\"1\",\"chessBoardSize\":9,\"map\":[0,0]]",
        "[1,2,3]",
        "\"level\"",
        R"({"levelID":1,"chessBoardSize":1,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":"9","map":[0]})",
        R"({"levelID":"1","chessBoardSize":1.5,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":1,"map":"0"})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0,"1"]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[4294967296]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[1e400]})",
        R"({"levelID":"1","chessBoardSize":-1e309,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":0,"map":[]})",
        R"({"levelID":"1","chessBoardSize":-3,"map":[0,0,0]})",
        R"({"levelID":"1","chessBoardSize":2,"map":[0,0,0]})",
        R"({"levelID":"1","map":[0]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":[]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"0,0":5}}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"0,0":{"value":true}}}})",
    };
    for (const char* text : bad)
        EXPECT_THROW(ParseMapFileText<LevelFile>(text, "t"), RecordFormatError) << text;
    EXPECT_THROW(ParseMapFileText<ShapeFile>(R"({"levelID":"1","chessBoardSize":1,"map":[1],"n1":"2"})", "t"),
                 RecordFormatError);
    // 1e300 is a valid double but far above the largest float, about 3.4e38, so it must be refused
    // and not turned into infinity.
    EXPECT_THROW(
        ParseMapFileText<ShapeFile>(R"({"levelID":"1","chessBoardSize":1,"map":[1],"n3":1e300})", "t"),
        RecordFormatError);
}

// The text reader builds no document, yet must read every text exactly as the document readers
// read it (which the player record still uses): the same record, or the same error message.
template <class T>
std::string ByDocument(const std::string& text) {
    try {
        T record;
        if (!json_fields::ReadRecordText(text, "t", [&](const json& j) { FromJson(j, record); }))
            return "none";
        return ToJson(record).dump();
    } catch (const RecordFormatError& e) {
        return std::string("error: ") + e.what();
    }
}

template <class T>
std::string ByText(const std::string& text) {
    try {
        const std::optional<T> record = ParseMapFileText<T>(text, "t");
        return record ? ToJson(*record).dump() : "none";
    } catch (const RecordFormatError& e) {
        return std::string("error: ") + e.what();
    }
}

void ExpectBothReadersAgree(const std::string& text) {
    EXPECT_EQ(ByText<LevelFile>(text), ByDocument<LevelFile>(text)) << text;
    EXPECT_EQ(ByText<ShapeFile>(text), ByDocument<ShapeFile>(text)) << text;
}

TEST(MapFile, TheTextReaderReadsAsTheDocumentReadersDo) {
    const char* cases[] = {
        "",
        " \n",
        "null",
        "null x",
        "{",
        "[1,2,3]",
        "\"level\"",
        "true",
        "12",
        "{}",
        R"({"levelID":"1","chessBoardSize":3,"map":[0,1,0,4,0,0,10,0,7],"mapAttribute":{"mapAttribute":{"2,0":{"value":5}}}})",
        // A repeated member: the last one counts, a null one too.
        R"({"levelID":"1","chessBoardSize":1,"map":["x"],"map":[3]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[3],"map":null})",
        R"({"levelID":"1","levelID":null,"chessBoardSize":"2","chessBoardSize":1,"map":[0]})",
        // Members checked in the readers' order, not the text's.
        R"({"map":"0","chessBoardSize":"9","levelID":5})",
        R"({"map":[0,"1",[2]],"chessBoardSize":1})",
        R"({"n3":"x","n1":true,"levelID":"1","chessBoardSize":1,"map":[1]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[1],"n1":0.5,"n2":4294967296,"n3":-2,"mapAttribute":null})",
        R"({"levelID":"1","chessBoardSize":1,"map":[1],"n2":1e300})",
        // A syntax error anywhere outranks a wrong member before it.
        R"({"levelID":1,"chessBoardSize":1,"map":[0],})",
        R"({"levelID":"1","chessBoardSize":1,"map":[1e400]})",
        R"({"levelID":"1","chessBoardSize":-1e309,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":2147483648,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":-2147483648,"map":[0]})",
        R"({"levelID":"1","chessBoardSize":2,"map":[0,0,0]})",
        // Unknown members, however deep, are read past.
        R"({"levelID":"1","extra":{"map":[[{"a":null}]],"levelID":2},"chessBoardSize":1,"map":[0]})",
        // Attributes: cells in key order, extra members and repeats within a cell.
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":[]})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":[]}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"other":1,"mapAttribute":null}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"1,1":{"value":"a"},"0,9":5}}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"b":{"value":1,"x":[1],"value":2},"a":{}}}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"a":{"value":1},"a":{"value":null}}}})",
        R"({"levelID":"1","chessBoardSize":1,"map":[0],"mapAttribute":{"mapAttribute":{"a":{"value":1}},"mapAttribute":{"b":3}}})",
    };
    for (const char* text : cases) ExpectBothReadersAgree(text);
}

// Every shipped level and shape, and each of them broken a few hundred ways: bytes dropped,
// doubled or replaced by one of JSON's own characters.
TEST(MapFile, TheTextReaderReadsShippedAndDamagedFilesAsTheDocumentReadersDo) {
    const std::filesystem::path assets = QUADRILLE_SOURCE_ASSETS;
    std::vector<std::string> texts;
    for (const char* folder : {"Data", "ShapeData"})
        for (const auto& entry : std::filesystem::directory_iterator(assets / folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            texts.push_back(text.str());
        }
    ASSERT_GT(texts.size(), 100u);
    for (const std::string& text : texts) ExpectBothReadersAgree(text);
    uint64_t state = 12345;
    auto next = [&](size_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<size_t>((state >> 33) % bound);
    };
    const std::string alphabet = "{}[]:,\"0-1e.n ";
    for (int i = 0; i < 400; ++i) {
        std::string text = texts[next(texts.size())];
        const size_t at = next(text.size());
        switch (next(3)) {
            case 0: text.erase(at, 1 + next(3)); break;
            case 1: text.insert(at, text.substr(at, 1 + next(8))); break;
            default: text[at] = alphabet[next(alphabet.size())]; break;
        }
        ExpectBothReadersAgree(text);
    }
}

// ---- the library

class MapFileMgrTest : public ::testing::Test {
protected:
    test::TempDir assets;
    // File name and levelID are separate so that a test can make them disagree. The grid is size
    // by size, filled with 1, and therefore always parses.
    void Level(const std::string& file, const std::string& levelID, int size = 1) {
        test::WriteFile(
            assets / ("Data/" + file + ".json"),
            json{{"levelID", levelID}, {"chessBoardSize", size}, {"map", std::vector<int>(size * size, 1)}}
                .dump());
    }
};

TEST_F(MapFileMgrTest, ScanStopsAtTheFirstGapAndKeysByLevelID) {
    Level("1", "1");
    Level("2", "2");
    Level("3", "3", 9);
    Level("4", "40");
    Level("6", "6");
    // An empty file exists, so it is skipped and the scan goes on to 6. The missing 7 ends it, and
    // 8 is never reached.
    test::WriteFile(assets / "Data/5.json", "");
    test::WriteFile(assets / "Data/8.json", "{}");
    GameContext ctx(ContextOptions{.assets = assets.path()});
    auto& levels = MapFileMgr<LevelFile>::Instance();
    EXPECT_EQ(levels.levelFilePath3, "Data/");
    EXPECT_FALSE(levels.path);
    log::Capture capture;
    ctx.engine().scheduler.Start(levels.LoadAsync(MapFileType::Data));
    EXPECT_TRUE(capture.Errors().empty());  // the missing 7 is the normal end of the scan
    EXPECT_EQ(levels.path, "Data");
    EXPECT_EQ(levels.levelFilePath3, "Data/");
    std::vector<std::string> ids;
    for (auto& [id, file] : levels.allLevelFile) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "40", "6"}));  // 5 was empty, 8 after the gap
    // The record in file 4 carries levelID 40, and the levelID is the key, not the file name.
    EXPECT_EQ(levels.GetFile("4"), nullptr);
    ASSERT_NE(levels.GetFile("3"), nullptr);
    EXPECT_EQ(levels.GetFile("3")->GetTotalRow(), 9);
    EXPECT_EQ(levels.GetFile("3"), &levels.allLevelFile.at("3"));  // the library's own record
}

// Files after the first missing number stay unloaded, but never silently.
TEST_F(MapFileMgrTest, AGapWarnsOnceWithTheFirstMissingFileAndHowManyItLeftOut) {
    struct Case {
        const char* name;
        MapFileType type;
        std::vector<const char*> files;  // under the kind's folder
        int loaded;
        const char* warning;  // null: the scan ended normally
    };
    // The count covers distinct numbers above the gap. In the third case 3.json and 3.txt are one
    // number, while 07.json, 8.png, notes.txt and the subfolder do not count, which leaves 1.
    // Numbers such as 10001 are left out as well, so a folder with just those after the gap gives
    // no warning.
    const Case cases[] = {
        {"files after the gap",
         MapFileType::Data,
         {"1.json", "2.json", "4.json", "5.json", "6.json"},
         2,
         "map files: Data/3 is missing, so the 3 numbered files after it are not loaded"},
        {"no file 1",
         MapFileType::ShapeData,
         {"2.json"},
         0,
         "map files: ShapeData/1 is missing, so the 1 numbered file after it is not loaded"},
        {"one number under two extensions, names no scan reads",
         MapFileType::Data,
         {"1.json", "3.json", "3.txt", "07.json", "8.png", "notes.txt", "9/x.json"},
         1,
         "map files: Data/2 is missing, so the 1 numbered file after it is not loaded"},
        {"the normal end", MapFileType::Data, {"1.json", "2.json"}, 2, nullptr},
        {"tutorial maps are not left out",
         MapFileType::Data,
         {"1.json", "10001.json", "10002.json"},
         1,
         nullptr},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string folder(MapFileTypeName(c.type));
        for (const char* f : c.files) {
            // Using the stem as levelID keeps the loaded records unique, since a duplicate would
            // end the load before the gap was reached.
            const std::string stem = std::filesystem::path(f).stem().string();
            test::WriteFile(dir / (folder + "/" + f),
                            json{{"levelID", stem}, {"chessBoardSize", 1}, {"map", json::array({1})}}.dump());
        }
        GameContext ctx(ContextOptions{.assets = dir.path()});
        test::DebugLogLevel level;
        log::Capture capture(spdlog::level::warn);
        // The record type has to follow the kind of file: Data is read into LevelFile and
        // ShapeData into ShapeFile, each with its own library.
        const int loaded = c.type == MapFileType::Data ? MapFileMgr<LevelFile>::Instance().LoadAll(c.type)
                                                       : MapFileMgr<ShapeFile>::Instance().LoadAll(c.type);
        EXPECT_EQ(loaded, c.loaded) << c.name;
        const std::vector<std::string> lines = capture.Lines();
        if (!c.warning) {
            EXPECT_TRUE(lines.empty()) << c.name << ": " << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // rfind with start position 0 can match only at the beginning, so this tests a prefix and
        // leaves the rest of the line free.
        EXPECT_EQ(lines[0].rfind(c.warning, 0), 0u) << c.name << ": " << lines[0];
    }
}

TEST_F(MapFileMgrTest, ShapesAndSpecialFilesHaveTheirOwnLibraries) {
    test::WriteFile(assets / "ShapeData/1.json", R"({"levelID":"1","chessBoardSize":2,"map":[1,1],"n1":3})");
    Level("10001", "10001");
    GameContext ctx(ContextOptions{.assets = assets.path()});
    EXPECT_EQ(MapFileMgr<ShapeFile>::Instance().LoadAll(MapFileType::ShapeData), 1);
    EXPECT_EQ(MapFileMgr<ShapeFile>::Instance().levelFilePath3, "ShapeData/");
    EXPECT_EQ(MapFileMgr<ShapeFile>::Instance().GetFile("1")->n1, 3.0f);
    // The folder does hold a level file, but loading shapes must not fill the level library.
    EXPECT_TRUE(MapFileMgr<LevelFile>::Instance().allLevelFile.empty());

    auto& levels = MapFileMgr<LevelFile>::Instance();
    // Special files go to specialLevelFile under their number as text and leave allLevelFile
    // empty. A number without a file makes LoadSpecial return false instead of throwing.
    ctx.engine().scheduler.Start(levels.LoadSpecialAsync(10001));
    EXPECT_TRUE(levels.specialLevelFile.contains("10001"));
    EXPECT_TRUE(levels.allLevelFile.empty());
    EXPECT_FALSE(levels.LoadSpecial(10002));
}

TEST_F(MapFileMgrTest, DuplicateOrBrokenFileEndsTheLoadOfItsKind) {
    struct Case {
        const char* name;
        const char* second;
    };
    const Case cases[] = {
        {"duplicate levelID", R"({"levelID":"1","chessBoardSize":1,"map":[1]})"},
        {"member of the wrong type", R"({"levelID":"2","chessBoardSize":1,"map":{"0":1}})"},
        {"not JSON", R"({"levelID":"2",)"},
        {"a number too large", R"({"levelID":"2","chessBoardSize":1,"map":[1e400]})"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "Data/1.json", R"({"levelID":"1","chessBoardSize":1,"map":[1]})");
        test::WriteFile(dir / "Data/2.json", c.second);
        // A valid third file shows that the load stops at the second: if broken files were just
        // skipped, level 3 would be in the library.
        test::WriteFile(dir / "Data/3.json", R"({"levelID":"3","chessBoardSize":1,"map":[1]})");
        GameContext ctx(ContextOptions{.assets = dir.path()});
        std::vector<std::string> errors;
        // Installed before Start, because the task runs and fails inside that call.
        ctx.engine().scheduler.onTaskError = [&](const std::string&, const std::string& what) {
            errors.push_back(what);
        };
        bool finished = false;
        auto startUp = [&]() -> Task {
            co_await MapFileMgr<LevelFile>::Instance().LoadAsync(MapFileType::Data);
            finished = true;
        };
        log::Capture capture;
        ctx.engine().scheduler.Start(startUp(), "GameStart");
        EXPECT_FALSE(finished) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // The message must name the file, since the exception surfaces in the start-up task, far
        // from the scan.
        EXPECT_NE(errors[0].find("Data/2"), std::string::npos) << errors[0];
        EXPECT_FALSE(capture.Errors().empty()) << c.name;
        EXPECT_FALSE(MapFileMgr<LevelFile>::Instance().allLevelFile.contains("3")) << c.name;
    }
}

}  // namespace
}  // namespace qd
