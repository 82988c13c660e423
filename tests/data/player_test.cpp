// The player record: its JSON form, the load with its repairs, damaged records, saving, the tray
// snapshot copies and the local clock.
#include "data/player.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

#include "data/excel_config.h"
#include "data/json_fields.h"
#include "data/player_data_mgr.h"
#include "engine/kv_store.h"
#include "support/files.h"

namespace qd {
namespace {

using nlohmann::json;

// Noon on its day: 1710072000 is 19792 whole days and 43200 seconds. Start() hands it to the
// manager as localNow, so the tests can expect exact timestamp texts.
constexpr int64_t kNow = 1710072000;  // a fixed "now" in local-clock seconds
constexpr int64_t kDay = 24 * 3600;

Player SnapshotPlayer() {
    Player p;
    p.version = "0.1.0";
    p.skinID = 2;
    p.musicOn = false;
    p.voiceOn = true;
    p.coin = 1234;
    p.passLevel = 4;
    p.levelID = 5;
    p.claimCoinUnix = "1700000000";
    p.firstOpenUnix = "1690000000";
    p.m_tutorialRecord = {{"1", true}, {"2", false}};
    LevelFile board = BaseMapFile::Create<LevelFile>("5", 9, 9);
    board.SetMap(0, 0, 1);
    board.SetMap(4, 6, 10);
    board.mapAttribute.SetAttribute(4, 6, {3});
    p.m_levelFile = board;
    ShapeFile square = BaseMapFile::Create<ShapeFile>("10", 2, 2);
    square.map = {1, 1, 1, 1};
    square.n1 = 0.1f;
    square.n3 = 6;
    ShapeFile single = BaseMapFile::Create<ShapeFile>("1", 1, 1);
    single.map = {1};
    p.m_shapeFileDict = {{"0", TraySnapshotOf(square, TrayItem{1, 0, ItemType::Star})},
                         {"2", TraySnapshotOf(single, {})}};
    p.m_fixedLevelTarget = {{"Star", 2}, {"NormalIce2", 5}};
    p.m_levelStars = {{"1", 3}, {"2", 1}};
    return p;
}

// Starts from a new Player, so members that the text lacks keep their defaults. Errors from the
// parse or from FromJson pass through to the caller.
Player ReadBack(const std::string& text) {
    Player p;
    FromJson(json::parse(text), p);
    return p;
}

TEST(PlayerJson, RoundTripWithABoardSnapshotIsEqual) {
    const Player p = SnapshotPlayer();
    const std::string text = json_fields::Dump(ToJson(p));
    EXPECT_EQ(ReadBack(text), p);
    EXPECT_EQ(ReadBack(json_fields::Dump(ToJson(Player{}))), Player{});
    // The field names, as jq sees them.
    test::TempDir dir;
    test::WriteFile(dir / "p.json", text);
    int status = -1;
    const std::string keys = test::Run("jq -c 'keys_unsorted' " + (dir / "p.json").string(), &status);
    ASSERT_EQ(status, 0) << "jq is needed as the oracle";
    EXPECT_EQ(json::parse(keys),
              json::parse(R"(["claimCoinUnix","coin","firstOpenUnix","levelID","m_fixedLevelTarget",
        "m_levelFile","m_levelPlacements","m_levelStars","m_shapeFileDict","m_tutorialRecord","musicOn","passLevel","skinID","version",
        "voiceOn"])"));
    EXPECT_EQ(
        test::Run("jq -c '.m_shapeFileDict[\"2\"].mapAttribute, .m_shapeFileDict[\"0\"].mapAttribute' " +
                  (dir / "p.json").string()),
        "null\n{\"mapAttribute\":{\"1,0\":{\"value\":4}}}\n");
}

TEST(PlayerJson, MissingMembersTakeTheDefaultsOfANewRecord) {
    // An explicit null for the board counts the same as leaving it out.
    const Player p = ReadBack(R"({"coin":7,"m_levelFile":null,"levelID":3})");
    Player expected;
    expected.coin = 7;
    expected.levelID = 3;
    EXPECT_EQ(p, expected);
    EXPECT_TRUE(p.musicOn && p.voiceOn);
}

TEST(PlayerJson, WrongShapesAreRefused) {
    for (const char* text :
         {"[]", R"({"coin":"7"})", R"({"musicOn":1})", R"({"m_tutorialRecord":{"1":"yes"}})",
          R"({"m_levelFile":{"levelID":"1","chessBoardSize":0}})", R"({"m_shapeFileDict":[]})",
          R"({"m_fixedLevelTarget":{"Star":1.5}})", R"({"m_levelStars":{"1":"three"}})",
          R"({"version":5})"}) {
        Player p;
        EXPECT_THROW(FromJson(json::parse(text), p), RecordFormatError) << text;
    }
}

TEST(TraySnapshot, CopiesAndNeverChangesTheLibrarysRecord) {
    ShapeFile library = BaseMapFile::Create<ShapeFile>("12", 2, 2);
    library.map = {1, 0, 1, 1};
    // A copy taken before the snapshot, to compare with afterwards; the library record is shared
    // by later snapshots, so an item left in it would show up in other trays.
    const ShapeFile before = library;
    const ShapeFile withItem = TraySnapshotOf(library, TrayItem{0, 1, ItemType::Magnet});
    ASSERT_TRUE(withItem.mapAttribute);
    EXPECT_EQ(withItem.mapAttribute->mapAttribute.size(), 1u);
    EXPECT_EQ(withItem.mapAttribute->GetAttribute(0, 1)->value, 7);
    EXPECT_EQ(library, before);
    // A later snapshot of a tray without items carries none, even from a record that has one.
    EXPECT_FALSE(TraySnapshotOf(library, {}).mapAttribute);
    // The source has an item here and the snapshot must still drop it: the item comes from the
    // argument alone.
    EXPECT_FALSE(TraySnapshotOf(withItem, {}).mapAttribute);
    // The new item replaces the old one. Merging would leave two entries, (0, 1) and (1, 1), and a
    // size of 2.
    EXPECT_EQ(TraySnapshotOf(withItem, TrayItem{1, 1, ItemType::Star}).mapAttribute->mapAttribute.size(), 1u);
}

// ---- PlayerDataMgr

class PlayerDataTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so ctx, declared last, goes before the two folders
    // it works in.
    test::TempDir assets, data;
    std::unique_ptr<GameContext> ctx;

    void SetUp() override {
        Table t;
        // The sixth number, 275, is the coin total that a new record gets. The tests below use it
        // to tell a fresh start from a loaded record.
        t.GoldData.push_back({50, 80, 100, 40, 20, 275, 60});
        test::WriteFile(assets / "Config", WriteConfigFile(t));
    }
    // A fresh game on the same data folder, with `stored` under "PlayerData" when given.
    PlayerDataMgr& Start(std::optional<std::string> stored = std::nullopt, std::string appVersion = "1.4.0") {
        // make_unique builds the new context before the assignment would drop the old one. Without
        // this reset two games would be alive at once on the same data folder.
        ctx.reset();
        ctx = std::make_unique<GameContext>(ContextOptions{.assets = assets.path(), .dataDir = data.path()});
        // Must come before Init(), which reads the record. Without `stored` the game sees what an
        // earlier Start() or WritePrefs() left on disk.
        if (stored) ctx->engine().prefs.SetString("PlayerData", *stored);
        // The gold table has to be loaded before Init(), because a new record takes its coins from
        // it. EXPECT is used since ASSERT cannot return from a function that yields a value.
        EXPECT_EQ(ExcelConfig::Instance().LoadResource(), HeaderCheck::Passed);
        PlayerDataMgr& mgr = PlayerDataMgr::Instance();
        // The clock and the version are also set ahead of Init(), which writes both into the
        // record: kNow as the first open time and appVersion as the version.
        mgr.localNow = [] { return kNow; };
        mgr.appVersion = std::move(appVersion);
        mgr.Init();
        return mgr;
    }
};

TEST_F(PlayerDataTest, FirstStartMakesANewRecordFromTheGoldTable) {
    test::DebugLogLevel debug;
    log::Capture capture;
    const Player& p = Start().UserData();
    EXPECT_EQ(p.coin, 275);
    EXPECT_EQ(p.levelID, 1);
    EXPECT_EQ(p.skinID, 1);
    EXPECT_TRUE(p.musicOn && p.voiceOn);
    EXPECT_EQ(p.passLevel, 0);
    EXPECT_EQ(p.claimCoinUnix, "0");
    EXPECT_EQ(p.firstOpenUnix, std::to_string(kNow));
    EXPECT_EQ(p.version, "1.4.0");
    EXPECT_FALSE(p.m_levelFile);
    // A brand new record has no older version behind it, so no upgrade is logged.
    EXPECT_FALSE(capture.Contains("old version is"));
    EXPECT_TRUE(PlayerDataMgr::Instance().node()->name == "[PlayerDataMgr]");
}

// A passLevel of 0 is rebuilt as levelID - 1, so level 7 gives 6, while a stored 3 stays 3. An
// empty or missing firstOpenUnix becomes four days before now: 1710072000 - 345600 = 1709726400.
// The upgrade line needs a stored version that parses and is lower than the app's, so "beta" and
// "2.0.0" log nothing.
TEST_F(PlayerDataTest, RepairsOldRecordsAndLogsAnUpgrade) {
    test::DebugLogLevel debug;
    struct Case {
        const char* stored;
        int passLevel;
        std::string firstOpen;
        bool upgradeLine;
    };
    const Case cases[] = {
        {R"({"version":"1.3.9","levelID":7,"passLevel":0,"firstOpenUnix":"100"})", 6, "100", true},
        {R"({"version":"1.4.0","levelID":7,"passLevel":3,"firstOpenUnix":""})", 3,
         std::to_string(kNow - 4 * kDay), false},
        {R"({"version":"1.4","levelID":1})", 0, std::to_string(kNow - 4 * kDay), true},  // "1.4" < "1.4.0"
        {R"({"version":"beta","levelID":2})", 1, std::to_string(kNow - 4 * kDay), false},
        {R"({"version":"2.0.0"})", 0, std::to_string(kNow - 4 * kDay), false},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so an upgrade line from an earlier round cannot satisfy a
        // later one.
        log::Capture capture;
        const Player& p = Start(c.stored).UserData();
        EXPECT_EQ(p.passLevel, c.passLevel) << c.stored;
        EXPECT_EQ(p.firstOpenUnix, c.firstOpen) << c.stored;
        // The record is stamped with the running version in all cases, even when the stored one
        // was newer or unreadable.
        EXPECT_EQ(p.version, "1.4.0") << c.stored;
        EXPECT_EQ(p.coin, 0) << c.stored;  // an existing record keeps its own coins
        EXPECT_EQ(capture.Contains("old version is"), c.upgradeLine) << c.stored;
    }
    log::Capture capture;
    Start(R"({"version":"1.3.9"})");
    EXPECT_TRUE(capture.Contains("old version is 1.3.9 and new version is 1.4.0"));
}

TEST_F(PlayerDataTest, SaveMakesTheRecordDurable) {
    PlayerDataMgr& mgr = Start();
    mgr.UserDataForTests() = SnapshotPlayer();
    mgr.UserDataForTests().version = "1.4.0";
    ASSERT_TRUE(mgr.Save());
    const Player saved = mgr.UserDataForTests();
    EXPECT_EQ(Start().UserData(), saved);  // a new game reads it back from disk
}

TEST_F(PlayerDataTest, AnUnreadableRecordIsKeptAndTheGameStartsAfresh) {
    const std::string broken[] = {"{\"coin\": 12",
                                  "{\"coin\":\"lots\"}",
                                  "[1,2]",
                                  R"({"m_levelFile":{"levelID":"5","chessBoardSize":0,"map":[]}})",
                                  R"({"coin":1e400})",
                                  R"({"m_levelFile":{"map":[-1e999]}})"};
    for (size_t i = 0; i < std::size(broken); ++i) {
        log::Capture capture;
        PlayerDataMgr& mgr = Start(broken[i]);
        EXPECT_EQ(mgr.UserDataForTests().coin, 275) << i;
        EXPECT_EQ(mgr.UserDataForTests().levelID, 1) << i;
        EXPECT_FALSE(capture.Errors().empty()) << i;
        const std::string key = i == 0 ? "PlayerData.corrupt" : "PlayerData.corrupt." + std::to_string(i + 1);
        EXPECT_EQ(ctx->engine().prefs.GetString(key), broken[i]) << key;
        ASSERT_TRUE(mgr.Save());
    }
    // Every damaged text survives the saves of the new records, on disk.
    Start();
    EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt"), broken[0]);
    EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt.4"), broken[3]);
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().coin, 275);
}

// A saved game on disk: prefs.json and prefs.json.bak with these "PlayerData" texts (none: no file).
void WritePrefs(const test::TempDir& data, std::optional<std::string> main,
                std::optional<std::string> backup) {
    // The record is a JSON string inside the prefs object, and dump() escapes it. The prefs file
    // therefore stays well formed even when the record in it is damaged.
    if (main) test::WriteFile(data / "prefs.json", json{{"PlayerData", *main}}.dump());
    if (backup) test::WriteFile(data / "prefs.json.bak", json{{"PlayerData", *backup}}.dump());
}

std::string StoredRecord(const std::filesystem::path& file) {
    // Uses a store of its own, so the answer comes from the file and not from the values that the
    // running game holds.
    KeyValueStore kv(file);
    EXPECT_TRUE(kv.Load()) << file;
    return kv.GetString("PlayerData");
}

TEST_F(PlayerDataTest, AnUnreadableRecordIsTakenFromTheBackup) {
    const std::string good = R"({"levelID":3,"passLevel":2,"coin":999,"firstOpenUnix":"100"})";
    for (const std::string bad : {R"({"coin":1e400})", "{\"coin\": 12", R"({"coin":"lots"})", ""}) {
        SCOPED_TRACE(bad);
        WritePrefs(data, bad, good);
        log::Capture capture;
        PlayerDataMgr& mgr = Start();
        EXPECT_EQ(mgr.UserDataForTests().coin, 999);
        EXPECT_EQ(mgr.UserDataForTests().levelID, 3);
        EXPECT_FALSE(capture.Errors().empty());
        EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt"), bad.empty() ? "" : bad);
        mgr.UserDataForTests().coin = 1000;
        ASSERT_TRUE(mgr.Save());
        // The good backup outlives the save; the main file has the recovered record.
        EXPECT_EQ(StoredRecord(data / "prefs.json.bak"), good);
        EXPECT_EQ(Start().UserData().coin, 1000);
        EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().levelID, 3);
        ctx.reset();
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
    }
}

TEST_F(PlayerDataTest, NoReadableRecordAnywhereStartsAfreshAndKeepsEveryText) {
    WritePrefs(data, R"({"coin":1e400})", R"({"coin":"many"})");
    log::Capture capture;
    PlayerDataMgr& mgr = Start();
    EXPECT_EQ(mgr.UserDataForTests().coin, 275);
    EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt"), R"({"coin":1e400})");
    EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt.2"), R"({"coin":"many"})");
    ASSERT_TRUE(mgr.Save());
    ASSERT_TRUE(mgr.Save());
    EXPECT_EQ(Start().UserData().coin, 275);
    EXPECT_EQ(ctx->engine().prefs.GetString("PlayerData.corrupt.2"), R"({"coin":"many"})");
}

TEST_F(PlayerDataTest, BlankOrNullTextIsAFirstStart) {
    for (const char* stored : {"", "  ", "null"}) {
        // Blank text and a JSON null hold nothing worth keeping, so they give a new record and no
        // ".corrupt" key.
        EXPECT_EQ(Start(stored).UserData().coin, 275) << stored;
        EXPECT_FALSE(ctx->engine().prefs.HasKey("PlayerData.corrupt")) << stored;
    }
}

TEST_F(PlayerDataTest, SavingNeverThrowsOnAnotherKeysBadBytes) {
    PlayerDataMgr& mgr = Start();
    mgr.UserDataForTests().coin = 999;
    ctx->engine().prefs.SetString("Other", "\xFF\xFE");
    bool saved = false;
    EXPECT_NO_THROW(saved = mgr.Save());
    EXPECT_TRUE(saved);
    EXPECT_EQ(Start().UserData().coin, 999);
}

TEST(DottedVersion, ParsesAndOrders) {
    EXPECT_EQ(ParseDottedVersion("1.2.10"), (std::vector<int>{1, 2, 10}));
    // Refused are a single part, five parts, an empty part, a sign, a letter, a trailing dot and a
    // space. A caller can thus tell an unusable version from a low one.
    for (const char* bad : {"1", "1.2.3.4.5", "1..2", "1.-2", "v1.2", "", "1.2.", "1. 2"})
        EXPECT_FALSE(ParseDottedVersion(bad)) << bad;
    // Parts compare as numbers, since as text "10" would sort before "9". The first difference
    // decides, and a version that is a prefix of the other is the lower one.
    EXPECT_TRUE(VersionLess({1, 2, 9}, {1, 2, 10}));
    EXPECT_TRUE(VersionLess({1, 2}, {1, 2, 0}));
    EXPECT_FALSE(VersionLess({1, 3}, {1, 2, 7}));
    EXPECT_FALSE(VersionLess({1, 2, 0}, {1, 2, 0}));
}

// ---- local clock, against Python's datetime in the same zone

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // Restores the zone and runs tzset again, or the tests that follow would use the last zone of
    // the loop.
    ~ScopedTimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set. That differs from TZ set to an empty text, so the destructor has
    // to unset it in that case.
    std::optional<std::string> previous_;
};

TEST(LocalClock, SecondsFromTheLocalEpochMatchPython) {
    for (const char* tz :
         {"UTC0", "America/Sao_Paulo", "Asia/Shanghai", "Europe/Moscow", "America/New_York"}) {
        ScopedTimeZone zone(tz);
        // The same zone can have a different offset at different instants. For New York 1710072000
        // falls in daylight time and gives 1710057600 (-4 h), while 1699999999 gives 1699981999
        // (-5 h). At 0 the zones west of UTC give negative results.
        for (int64_t utc : {0LL, 1710072000LL, 1699999999LL, 1711846800LL}) {
            const int64_t mine =
                LocalClockSeconds(std::chrono::system_clock::from_time_t(static_cast<time_t>(utc)));
            int status = -1;
            // Subtracting two datetimes without a zone counts wall-clock seconds, which is what
            // LocalClockSeconds has to return. TZ is set on the command itself, so Python works in
            // the same zone.
            const std::string py =
                test::Run(std::string("TZ=") + tz +
                              " python3 -c \"import datetime; t = datetime.datetime.fromtimestamp(" +
                              std::to_string(utc) +
                              "); print(int((t - datetime.datetime(1970, 1, 1)).total_seconds())); "
                              "print(t.strftime('%Y-%m-%d %H:%M:%S'))\"",
                          &status);
            ASSERT_EQ(status, 0) << "python3 is needed as the oracle";
            // Two printed lines are compared at once: the seconds and their formatted text.
            EXPECT_EQ(std::to_string(mine) + "\n" + FormatLocalClockSeconds(mine) + "\n", py)
                << tz << " " << utc;
        }
    }
}

}  // namespace
}  // namespace qd
