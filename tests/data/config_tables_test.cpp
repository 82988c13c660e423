// Reading the configuration tables: body rules, hostile files, ExcelConfig's load, cell readers.
#include "data/config_tables.h"

#include <gtest/gtest.h>

#include "context/context.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "support/files.h"

namespace qd {
namespace {

// Drives the configuration reader with hand-built and damaged bytes, then follows the result to
// the registered texts and the values inside single cells. Body tests write tags and rows with
// TableWriter, let AssembleConfigFile add a matching header, and compare the Table that
// ReadConfigFile fills. The ExcelConfig tests put such bytes on disk through StartWith, which also
// creates the context and so comes before any use of the engine. Cell tests need no file: they
// build row structs from strings and call their parsing methods.
void GoldRow(TableWriter& w, int defaultCoins) {
    w.Tag(FieldType::Int32, 5);
    w.Int32(defaultCoins);
}

// No rows is a valid body and gives a default table. The single-row getters then have nothing to
// return and throw, so a caller cannot use them to test for a missing row.
TEST(ConfigBody, EmptyBodyPassesWithFiveEmptyTables) {
    Table t;
    ASSERT_EQ(ReadConfigFile(AssembleConfigFile({}), t), HeaderCheck::Passed);
    EXPECT_EQ(t, Table{});
    EXPECT_THROW(t.GetGoldData(), std::out_of_range);
    EXPECT_THROW(t.Getglobal(), std::out_of_range);
}

TEST(ConfigBody, RowsKeepFileOrderAndOnlyTheFirstGoldRowIsUsed) {
    TableWriter w;
    for (int coins : {300, 999}) {
        w.Tag(FieldType::TableRow, 1);
        w.Struct([&](TableWriter& s) { GoldRow(s, coins); });
    }
    Table t;
    ASSERT_EQ(ReadConfigFile(AssembleConfigFile(w.bytes()), t), HeaderCheck::Passed);
    ASSERT_EQ(t.GoldData.size(), 2u);
    EXPECT_EQ(t.GoldData[1].Gold_Default, 999);
    EXPECT_EQ(t.GetGoldData().Gold_Default, 300);
    EXPECT_EQ(t.GetGoldData().Price_Revival, 0);  // absent columns keep their defaults
}

TEST(ConfigBody, ZeroLengthRowUnknownTagsAndLeftoverBytes) {
    // A tag is a 4-byte word, so 0 to 3 trailing bytes can never form another one, and the reader
    // has to stop there without an error.
    for (size_t leftover = 0; leftover <= 3; ++leftover) {
        TableWriter w;
        w.Tag(FieldType::TableRow, 4);
        w.Struct([](TableWriter&) {});             // a row with every default
        // No payload follows, so the reader must step over exactly this word; skipping more would
        // swallow the tag of table 3 that comes next.
        w.Int32(MakeTag(FieldType::TableRow, 9));  // no such table: a bare word
        w.Tag(FieldType::TableRow, 3);
        w.Struct([](TableWriter& s) {
            s.Tag(FieldType::Text, 0);
            s.Text("LEVEL");
            s.Tag(FieldType::Int32, 9);  // no such column: a bare word
            s.Tag(FieldType::Text, 4);
            s.Text("");
        });
        std::vector<uint8_t> body = w.Take();
        body.insert(body.end(), leftover, 0x7F);
        Table t;
        ASSERT_EQ(ReadConfigFile(AssembleConfigFile(body), t), HeaderCheck::Passed) << leftover;
        ASSERT_EQ(t.LevelData.size(), 1u);
        EXPECT_EQ(t.LevelData[0], LevelDataDefine{});
        ASSERT_EQ(t.language.size(), 1u);
        EXPECT_EQ(t.language[0].ID, "LEVEL");
        EXPECT_EQ(t.language[0].c_russian, "");
    }
}

// A tag joins a type and an index, and both must match a column. Float 5 is skipped as a lone
// word, so Gold_Default stays 0 while Int32 6 still sets Gold_Day to 60.
TEST(ConfigBody, AColumnTagWithTheWrongTypeIsNotThatColumn) {
    TableWriter w;
    w.Tag(FieldType::TableRow, 1);
    w.Struct([](TableWriter& s) {
        s.Tag(FieldType::Float, 5);  // Gold_Default is an int column: this tag is passed over
        s.Tag(FieldType::Int32, 6);
        s.Int32(60);
    });
    Table t;
    ASSERT_EQ(ReadConfigFile(AssembleConfigFile(w.bytes()), t), HeaderCheck::Passed);
    EXPECT_EQ(t.GetGoldData().Gold_Default, 0);
    EXPECT_EQ(t.GetGoldData().Gold_Day, 60);
}

// GoldRow supplies 8 bytes, a tag and an integer, against a claimed 1000. The digest matches this
// body, so the error comes from the body reader's bounds check and not from the header.
TEST(ConfigBody, RowByteCountPastTheEndIsAnError) {
    TableWriter w;
    w.Tag(FieldType::TableRow, 1);
    w.Int32(1000);  // the row claims more bytes than the file has
    GoldRow(w, 5);
    Table t;
    EXPECT_THROW(ReadConfigFile(AssembleConfigFile(w.bytes()), t), TableBoundError);
}

TEST(ConfigBody, EveryTruncationOfTheShippedFileEndsCleanly) {
    const auto file = test::ReadBytes(std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Config");
    // ReadBytes returns an empty vector for a file it cannot open, and the loop below would then
    // pass without testing anything.
    ASSERT_GT(file.size(), 100u);
    Table full;
    ASSERT_EQ(ReadConfigFile(file, full), HeaderCheck::Passed);
    const size_t headerSize = 82;
    // The full length is left out because it is the one input that must pass. Lengths 0 to 81 cut
    // the header and must throw; from 82 on the header is whole, so the check must return a
    // failure instead.
    for (size_t n = 0; n < file.size(); ++n) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
        Table t;
        try {
            // A cut header cannot be read; a cut body fails its digest.
            const HeaderCheck c = ReadConfigFile(cut, t);
            EXPECT_NE(c, HeaderCheck::Passed) << n;
            EXPECT_GE(n, headerSize) << n;
        } catch (const TableBoundError&) {
            EXPECT_LT(n, headerSize) << n;
        }
        // With a digest that matches the cut body, the body reader itself meets the cut.
        if (n < headerSize) continue;
        // At n equal to 82 this body is empty, which is valid. Without the rebuilt header the
        // digest check would stop the read before it reached a cut row.
        const std::vector<uint8_t> body(file.begin() + static_cast<long>(headerSize),
                                        file.begin() + static_cast<long>(n));
        Table r;
        try {
            ASSERT_EQ(ReadConfigFile(AssembleConfigFile(body), r), HeaderCheck::Passed);
            // Only a cut between rows reads cleanly, and then it holds a prefix of the rows.
            EXPECT_LE(r.language.size(), full.language.size());
            EXPECT_LE(r.LevelData.size(), full.LevelData.size());
        } catch (const TableBoundError&) {
        }
    }
}

// ---- ExcelConfig

class ExcelConfigTest : public ::testing::Test {
protected:
    // Declared before ctx so that it is destroyed after it: the context goes first, then the
    // folder it was given.
    test::TempDir assets;
    std::unique_ptr<GameContext> ctx;
    void StartWith(const std::vector<uint8_t>& config) {
        test::WriteFile(assets / "Config", config);
        ctx = std::make_unique<GameContext>(ContextOptions{.assets = assets.path()});
    }
};

TEST_F(ExcelConfigTest, FailedHeaderLeavesEmptyTablesAndNoTexts) {
    TableWriter w;
    w.Tag(FieldType::TableRow, 3);
    w.Struct([](TableWriter& s) {
        s.Tag(FieldType::Text, 0);
        s.Text("LEVEL");
    });
    std::vector<uint8_t> file = AssembleConfigFile(w.bytes());
    // Flipping one bit of the last body byte leaves the header readable but makes its digest
    // disagree with the body.
    file.back() ^= 0x20;
    StartWith(file);
    log::Capture capture;
    EXPECT_EQ(ExcelConfig::Instance().LoadResource(), HeaderCheck::WrongDigest);
    EXPECT_TRUE(capture.Contains("combine file crack!"));
    ASSERT_NE(ExcelConfig::Instance().Config(), nullptr);  // exists even when the check fails
    EXPECT_EQ(*ExcelConfig::Instance().Config(), Table{});
    EXPECT_TRUE(LocalizationMgr::Instance().m_AllLanguage.empty());
}

TEST_F(ExcelConfigTest, InitDataRegistersEveryTextInLanguageOrder) {
    Table t;
    t.language.push_back({"LEVEL", "关卡", "Level", "Nível", ""});
    t.language.push_back({"LEVEL", "x", "second", "y", "z"});
    StartWith(WriteConfigFile(t));
    EXPECT_EQ(ExcelConfig::Instance().Config(), nullptr);
    bool ended = false;
    // The captured references live in the closure and not in the coroutine frame, so the closure
    // is a named variable that outlives the task.
    auto task = [&]() -> Task {
        co_await ExcelConfig::Instance().InitData();
        ended = true;
    };
    ctx->engine().scheduler.Start(task());
    ASSERT_TRUE(ended);
    auto& texts = LocalizationMgr::Instance().m_AllLanguage;
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts.at("c_english").at("LEVEL"), "Level");  // the first row wins
    EXPECT_EQ(texts.at("c_chs").at("LEVEL"), "关卡");
    EXPECT_EQ(texts.at("c_portuguese").at("LEVEL"), "Nível");
    ASSERT_TRUE(texts.at("c_russian").contains("LEVEL"));  // an empty text is registered too
    // The second row offers z for this key, yet the first row's empty text stays: empty counts as
    // registered, not as a gap to fill.
    EXPECT_EQ(texts.at("c_russian").at("LEVEL"), "");
}

TEST_F(ExcelConfigTest, ACutFileOrAMissingOneEndsTheStartUpTask) {
    TableWriter w;
    w.Tag(FieldType::TableRow, 1);
    w.Int32(64);
    StartWith(AssembleConfigFile(w.bytes()));
    std::vector<std::string> errors;
    ctx->engine().scheduler.onTaskError = [&](const std::string&, const std::string& what) {
        errors.push_back(what);
    };
    bool ended = false;
    auto startUp = [&]() -> Task {
        co_await ExcelConfig::Instance().InitData();
        ended = true;
    };
    ctx->engine().scheduler.Start(startUp(), "GameStart");
    // The exception leaves InitData through co_await, skips the line after it and ends the whole
    // start-up task; the scheduler then reports it once.
    EXPECT_FALSE(ended);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Out of struct bound");

    std::filesystem::remove(assets / "Config");
    EXPECT_THROW(ExcelConfig::Instance().LoadResource(), std::runtime_error);
}

// ---- cells

TEST(ConfigCells, ListsSplitAtEveryComma) {
    // An empty cell gives one empty piece, not an empty list, so the number of pieces is the
    // number of commas plus one.
    EXPECT_EQ(SplitCell(""), std::vector<std::string>{""});
    EXPECT_EQ(SplitCell("1,,2,"), (std::vector<std::string>{"1", "", "2", ""}));
    globalDefine g{"3, 12 ,x", "1,2,10"};
    EXPECT_EQ(g.SimpleStep(), (std::vector<std::string>{"3", " 12 ", "x"}));  // used unchanged
    EXPECT_EQ(g.SimpleList(), (std::vector<int>{1, 2, 10}));
    log::Capture capture;
    EXPECT_FALSE((globalDefine{"", "1,a"}.SimpleList()));
    EXPECT_FALSE(capture.Errors().empty());

    // Surrounding spaces and one leading sign are accepted. Fractions, hex, letters and a second
    // sign are not, and 2147483648 is refused because it is one above the largest 32-bit int.
    for (auto [piece, value] :
         std::initializer_list<std::pair<const char*, std::optional<int>>>{{"7", 7},
                                                                           {" -3 ", -3},
                                                                           {"+4", 4},
                                                                           {"", std::nullopt},
                                                                           {"1.5", std::nullopt},
                                                                           {"0x10", std::nullopt},
                                                                           {"2147483648", std::nullopt},
                                                                           {"+-1", std::nullopt},
                                                                           {"4a", std::nullopt}})
        EXPECT_EQ(ParseDecimalInt(piece), value) << piece;
}

TEST(ConfigCells, GuideCells) {
    // An empty id cell reads as 0 while star gives no id, so a caller can tell an empty cell from
    // a broken one. A position needs three integers: 0,1 has too few and 0,1,q has a bad one, so
    // both give none.
    struct Case {
        std::string list, id, pos;
        std::optional<std::vector<int>> guideList;
        std::optional<int> propsId;
        std::optional<PropsPosition> propsPos;
    };
    const Case cases[] = {
        {"4,5,6", "", "", std::vector<int>{4, 5, 6}, 0, std::nullopt},
        {"10,4,5,1", "4", "0,1,2", std::vector<int>{10, 4, 5, 1}, 4, PropsPosition{0, 1, 2}},
        {"1", "7", "0,1", std::vector<int>{1}, 7, std::nullopt},             // two pieces: no item
        {"1,x", "star", "0,1,q", std::nullopt, std::nullopt, std::nullopt},  // table errors
    };
    for (const Case& c : cases) {
        GuideDataDefine g{1, c.list, c.id, c.pos};
        EXPECT_EQ(g.GuideList(), c.guideList) << c.list;
        EXPECT_EQ(g.PropsID(), c.propsId) << c.id;
        EXPECT_EQ(g.PropsPos(), c.propsPos) << c.pos;
    }
}

TEST(ConfigCells, LevelCellsFallBackWithAnErrorLine) {
    struct Case {
        std::string success, discolor;
        std::vector<std::pair<int, int>> targets;
        std::vector<int> colours;
        bool logs;
    };
    // Targets are read in pairs, so 4,2,7,2,3,2 gives three. A piece that is not a number is
    // replaced and its entry kept: x becomes 1 in a target, ? becomes 14 in a colour list. The
    // unpaired 7 in 4,3,7 is dropped. Empty cells give empty lists and log nothing.
    const Case cases[] = {
        {"4,3", "", {{4, 3}}, {}, false},
        {"4,2,7,2,3,2", "14,15,16,17", {{4, 2}, {7, 2}, {3, 2}}, {14, 15, 16, 17}, false},
        {"", "", {}, {}, false},
        {"x,3", "15,?", {{1, 3}}, {15, 14}, true},
        {"4,3,7", "", {{4, 3}}, {}, true},
    };
    for (const Case& c : cases) {
        log::Capture capture;
        LevelDataDefine l{1, 9, c.success, c.discolor, 1};
        EXPECT_EQ(l.SuccessCondition(), c.targets) << c.success;
        EXPECT_EQ(l.DiscolorDeploy(), c.colours) << c.discolor;
        // Both cells are parsed before this check, so the flag says that at least one of them
        // logged, not which.
        EXPECT_EQ(!capture.Errors().empty(), c.logs) << c.success << " / " << c.discolor;
    }
}

}  // namespace
}  // namespace qd
