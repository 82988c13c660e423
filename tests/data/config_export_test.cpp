// The CSV tables and their exporter: the committed table file matches its CSVs, round trips are
// exact, the digest is what md5sum says, and broken CSVs are refused with their line.
#include "data/config_csv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <limits>

#include "support/files.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = QUADRILLE_SOURCE_ASSETS;

// A table with the cells that are easy to get wrong: separators, quotes and line breaks inside
// text, and floats that need every digit.
Table TrickyTables() {
    // The tables are kept small but pass through both the binary file and the CSV text, so each
    // cell has to survive two formats.
    Table t;
    t.global.push_back({"1,2", "3"});
    // The limits of int stand beside negative and zero values, so a parser or writer that narrows
    // or drops a sign shows up.
    t.GoldData.push_back({-1, 0, INT32_MAX, INT32_MIN, 5, 6, 7});
    t.GuideData.push_back({3, "1,2,3", "", "0,0,0"});
    // The texts mix Chinese, doubled quotes, line breaks, outer spaces and a cell made of
    // separators. The row of empty texts after it must come back as a row and not be skipped as a
    // blank line.
    t.language.push_back(
        {"No more moves, continue?", "说 \"好\"", "line one\nline two", "  padded  ", "\r\n,\""});
    t.language.push_back({"", "", "", "", ""});
    // These floats lose something under careless printing: 1/3 needs nine digits, -0 its sign, and
    // the smallest denormal may turn into zero. 16777217 lies just past the range of exact whole
    // numbers and is already stored as 16777216.
    for (float k : {0.1f, 1.0f / 3.0f, -0.0f, 1e-30f, std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::denorm_min(), 16777217.0f})
        t.LevelData.push_back({1, static_cast<int>(t.LevelData.size()) + 1, "4,3", "14,15", k});
    return t;
}

// The files are read into one Table, with the file name telling the reader which part of it to
// fill.
Table FromCsvFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    Table t;
    for (const auto& [name, text] : files) ReadTableCsv(name, text, t);
    return t;
}

TEST(ConfigExport, CommittedTableFileIsAFreshExportOfTheCsvs) {
    const std::vector<uint8_t> fresh = WriteConfigFile(ReadTablesFromCsv(kAssets / "tables"));
    // The bytes are compared inside EXPECT_TRUE, so a failure prints the hint below instead of two
    // long byte lists.
    EXPECT_TRUE(fresh == test::ReadBytes(kAssets / "Config"))
        << "assets/Config is stale: run `cmake --build --preset debug --target export-config`";
}

TEST(ConfigExport, HeaderDigestIsMd5sumOfTheBody) {
    const std::vector<uint8_t> file = test::ReadBytes(kAssets / "Config");
    // The header by hand: "TT", the version, then two 32-character texts with their counts.
    ASSERT_GE(file.size(), 82u);
    // The digest is the second of the two texts and fills bytes 50 to 81, so the body it covers
    // starts at byte 82.
    const std::string stored(file.begin() + 50, file.begin() + 82);
    test::TempDir dir;
    test::WriteFile(dir / "body", std::vector<uint8_t>(file.begin() + 82, file.end()));
    int status = -1;
    const std::string out = test::Run("md5sum " + (dir / "body").string(), &status);
    ASSERT_EQ(status, 0);
    // md5sum prints the digest first and the file name after it, so the first 32 characters are
    // enough. The next check holds the program's own Md5Hex to the same text.
    EXPECT_EQ(out.substr(0, 32), stored);
    EXPECT_EQ(Md5Hex(std::vector<uint8_t>(file.begin() + 82, file.end())), stored);
}

TEST(ConfigExport, BuildDumpBuildGivesIdenticalBytes) {
    // The real tables prove the shipped data, the tricky ones the cells that data may not contain.
    for (const Table& tables : {ReadTablesFromCsv(kAssets / "tables"), TrickyTables()}) {
        const std::vector<uint8_t> first = WriteConfigFile(tables);
        Table read;
        ASSERT_EQ(ReadConfigFile(first, read), HeaderCheck::Passed);
        EXPECT_EQ(read, tables);
        const Table again = FromCsvFiles(TablesToCsv(read));
        // Floats are compared by their bits because == treats -0 and 0 as equal and would miss a
        // lost sign.
        for (size_t i = 0; i < tables.LevelData.size(); ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(again.LevelData[i].Difficulty_K),
                      std::bit_cast<uint32_t>(tables.LevelData[i].Difficulty_K));
        EXPECT_TRUE(WriteConfigFile(again) == first);
    }
}

TEST(ConfigExport, CommandLineToolRoundTrip) {
    // The tool is built beside the tests: <build>/tools/quadrille-config.
    const fs::path tool =
        fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "quadrille-config";
    ASSERT_TRUE(fs::exists(tool)) << tool << " (build the quadrille-config target)";
    test::TempDir dir;
    int status = -1;
    test::Run(tool.string() + " build " + (kAssets / "tables").string() + " -o " + (dir / "Config").string(),
              &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(test::ReadBytes(dir / "Config") == test::ReadBytes(kAssets / "Config"));

    test::Run(tool.string() + " dump " + (dir / "Config").string() + " -o " + (dir / "csv").string(),
              &status);
    ASSERT_EQ(status, 0);
    test::Run(tool.string() + " build " + (dir / "csv").string() + " -o " + (dir / "Config2").string(),
              &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(test::ReadBytes(dir / "Config2") == test::ReadBytes(dir / "Config"));

    const std::string printed = test::Run(tool.string() + " dump " + (dir / "Config").string(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(printed.find("==> LevelData.csv <=="), std::string::npos);

    auto broken = test::ReadBytes(dir / "Config");
    // Flipping one bit in the last byte changes the body but not the stored digest, so the tool
    // has to refuse the file.
    broken.back() ^= 1;
    test::WriteFile(dir / "Broken", broken);
    const std::string err =
        test::Run(tool.string() + " dump " + (dir / "Broken").string() + " 2>&1", &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("wrong digest"), std::string::npos) << err;
}

TEST(ConfigCsv, SplitsLikePythonsCsvModule) {
    // The text starts with a byte order mark, which Python drops through utf-8-sig and ParseCsv
    // has to drop too, or the first cell would differ.
    const std::string text =
        "\xEF\xBB\xBF"
        "a,b,c\r\n"
        "\"x, y\",\"say \"\"hi\"\"\",\"two\nlines\"\n"
        "\n"
        ",,\n"
        "\"\",plain text,\"\"\"\"\n"
        "last,row,no newline";
    test::TempDir dir;
    test::WriteFile(dir / "in.csv", text);
    int status = -1;
    const std::string expected = test::Run(
        "python3 -c \"import csv, json, sys; "
        "rows = [r for r in csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')) if r]; "
        "print(json.dumps(rows))\" " +
            (dir / "in.csv").string(),
        &status);
    ASSERT_EQ(status, 0) << "python3 is needed as the oracle";
    // The records are written exactly as json.dumps prints them, with a comma and space between
    // items. Quotes, backslashes and line breaks are the characters escaped here, which is enough
    // for this text.
    std::string mine = "[";
    for (const CsvRecord& rec : ParseCsv(text, "in.csv")) {
        if (mine.size() > 1) mine += ", ";
        mine += "[";
        for (size_t i = 0; i < rec.cells.size(); ++i) {
            if (i) mine += ", ";
            mine += "\"";
            for (char c : rec.cells[i]) {
                if (c == '"' || c == '\\') mine += '\\';
                if (c == '\n') {
                    mine += "\\n";
                    continue;
                }
                mine += c;
            }
            mine += "\"";
        }
        mine += "]";
    }
    mine += "]\n";
    EXPECT_EQ(mine, expected);
    EXPECT_EQ(ParseCsv(text, "in.csv")[3].line, 6u);  // lines count from the first, breaks inside cells too
}

TEST(ConfigCsv, WritesLikePythonsCsvModuleAndReadsItsOwnRecordsBack) {
    const std::vector<std::vector<std::string>> records = {
        {""}, {"", ""}, {"plain"}, {" "}, {"a,b", "say \"hi\""}, {"two\nlines", "x"}, {"", "x", ""},
    };
    std::string mine;
    for (const auto& cells : records) mine += WriteCsvLine(cells);
    test::TempDir dir;
    test::WriteFile(dir / "records.json", nlohmann::json(records).dump());
    int status = -1;
    const std::string expected = test::Run(
        "python3 -c \"import csv, json, sys; "
        "w = csv.writer(sys.stdout, lineterminator='\\n'); "
        "[w.writerow(r) for r in json.load(open(sys.argv[1]))]\" " +
            (dir / "records.json").string(),
        &status);
    ASSERT_EQ(status, 0) << "python3 is needed as the oracle";
    EXPECT_EQ(mine, expected);
    const std::vector<CsvRecord> back = ParseCsv(mine, "out.csv");
    ASSERT_EQ(back.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(back[i].cells, records[i]) << i;
}

TEST(ConfigCsv, ATableWithoutAColumnAddedLaterReadsItsDefault) {
    Table t;
    ReadTableCsv(
        "GoldData.csv",
        "Price_ChangeProp,Price_HammerProp,Price_Revival,Gold_perAD,Gold_Level,Gold_Default,Gold_Day\n"
        "50,80,100,40,20,200,60\n",
        t);
    ASSERT_EQ(t.GoldData.size(), 1u);
    EXPECT_EQ(t.GoldData[0].Gold_Day, 60);
    EXPECT_EQ(t.GoldData[0].Gold_Streak, 0);
    // the shipped table sets it
    Table shipped = ReadTablesFromCsv(kAssets / "tables");
    EXPECT_EQ(shipped.GetGoldData().Gold_Streak, 2);
}

TEST(ConfigCsv, RefusesBrokenTablesNamingTheLine) {
    // The text in where is the beginning of the expected message, so the wording after it may
    // change freely.
    struct Case {
        const char* file;
        std::string text;
        const char* where;
    };
    const std::string gold =
        "Price_ChangeProp,Price_HammerProp,Price_Revival,Gold_perAD,Gold_Level,Gold_Default,Gold_Day\n";
    const Case cases[] = {
        {"GoldData.csv", "", "GoldData.csv:1: no header row"},
        {"GoldData.csv", gold + "1,2,3,4,5,6\n", "GoldData.csv:2: expected 7 cells"},
        {"GoldData.csv", gold + "1,2,3,4,5,6,\n", "GoldData.csv:2: column Gold_Day"},
        {"GoldData.csv", gold + "\n1,2,3,4,5,6,1.5\n", "GoldData.csv:3: column Gold_Day"},
        {"GoldData.csv", gold + "1,2,3,4,5,6,99999999999\n", "GoldData.csv:2: column Gold_Day"},
        {"GoldData.csv", "Price_ChangeProp,Price_HammerProp\n",
         "GoldData.csv:1: missing column \"Price_Revival\""},
        {"global.csv", "simpleStep,simpleList,extra\n", "global.csv:1: unknown column \"extra\""},
        {"global.csv", "simpleStep,simpleStep\n", "global.csv:1: column \"simpleStep\" appears twice"},
        {"global.csv", "simpleStep,simpleList\n\"1,2\",\"open\n",
         "global.csv:2: a quoted cell is not closed"},
        {"global.csv", "simpleStep,simpleList\n\"1\"x,2\n", "global.csv:2: text after a closing quote"},
        {"global.csv", "simpleStep,simpleList\n1\"2,3\n", "global.csv:2: a quote inside an unquoted cell"},
        {"global.csv", "simpleStep,simpleList\n\n\n\xC3\x28,1\n", "global.csv:4: not valid UTF-8"},
        {"LevelData.csv", "List,ID,Success_condition,Discolor_deploy,Difficulty_K\n1,1,,,nan\n",
         "LevelData.csv:2: column Difficulty_K"},
        {"LevelData.csv", "List,ID,Success_condition,Discolor_deploy,Difficulty_K\n1,1,,,1e39\n",
         "LevelData.csv:2: column Difficulty_K"},
        {"other.csv", "a\n", "other.csv: not the CSV file of a table"},
    };
    for (const Case& c : cases) {
        Table t;
        try {
            ReadTableCsv(c.file, c.text, t);
            // An accepted table is reported without stopping the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << c.where << ": accepted";
        } catch (const CsvError& e) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(ConfigCsv, ColumnsMayComeInAnyOrder) {
    Table t;
    ReadTableCsv("LevelData.csv",
                 "Difficulty_K,ID,List,Discolor_deploy,Success_condition\n0.75,3,1,,\"4,3\"\n", t);
    ASSERT_EQ(t.LevelData.size(), 1u);
    // The values are in the struct's field order, not the CSV's. Exact comparison works because
    // 0.75 has an exact binary form.
    EXPECT_EQ(t.LevelData[0], (LevelDataDefine{1, 3, "4,3", "", 0.75f}));
}

}  // namespace
}  // namespace qd
