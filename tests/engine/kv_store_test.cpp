// The preferences file: atomic replacement, the backup, and failures that keep the old data.
#include "engine/kv_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/log.h"
#include "support/harness.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KeyValueStore, SavesAndLoadsValuesWithAnyCharacters) {
    test::TempDir dir;
    const std::string tricky = "{\"levelID\":\"12\"}\n\t\"quoted\" \xE4\xB8\xAD\xE6\x96\x87";
    {
        KeyValueStore kv(dir.path() / "prefs.json");
        ASSERT_TRUE(kv.Load());  // no file yet: an empty store
        kv.SetString("PlayerData", tricky);
        kv.SetString("gone", "x");
        kv.DeleteKey("gone");
        ASSERT_TRUE(kv.Save());
    }
    KeyValueStore again(dir.path() / "prefs.json");
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.GetString("PlayerData"), tricky);
    EXPECT_FALSE(again.HasKey("gone"));
    EXPECT_EQ(again.GetString("missing", "fallback"), "fallback");
}

TEST(KeyValueStore, ACrashBetweenWriteAndRenameKeepsTheLastSavedData) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    KeyValueStore kv(file);
    kv.SetString("coin", "100");
    ASSERT_TRUE(kv.Save());
    kv.SetString("coin", "250");
    kv.simulateCrashBeforeRename = true;
    EXPECT_FALSE(kv.Save());
    EXPECT_TRUE(fs::exists(kv.TempFile())) << "the new data was written, then the process died";

    KeyValueStore afterCrash(file);
    ASSERT_TRUE(afterCrash.Load());
    EXPECT_EQ(afterCrash.GetString("coin"), "100");
    // The next good save replaces the leftover and keeps the previous file as the backup.
    afterCrash.SetString("coin", "300");
    ASSERT_TRUE(afterCrash.Save());
    EXPECT_FALSE(fs::exists(afterCrash.TempFile()));
    EXPECT_NE(Slurp(afterCrash.BackupFile()).find("100"), std::string::npos);
    EXPECT_NE(Slurp(file).find("300"), std::string::npos);
}

TEST(KeyValueStore, ATornOrMissingMainFileFallsBackToTheBackup) {
    for (const std::string damage : {"truncate", "garbage", "remove"}) {
        SCOPED_TRACE(damage);
        test::TempDir dir;
        const fs::path file = dir.path() / "prefs.json";
        KeyValueStore kv(file);
        kv.SetString("skinID", "1");
        ASSERT_TRUE(kv.Save());
        kv.SetString("skinID", "2");
        ASSERT_TRUE(kv.Save());
        kv.SetString("skinID", "9");
        ASSERT_TRUE(kv.Save());  // the backup is the file before this one: skinID 2
        if (damage == "remove") {
            fs::remove(file);
        } else {
            std::ofstream(file, std::ios::trunc) << (damage == "truncate" ? "{\"skinID\":\"" : "\x01\x02");
        }
        log::Capture capture;
        KeyValueStore reread(file);
        EXPECT_TRUE(reread.Load());
        EXPECT_EQ(reread.GetString("skinID"), "2");
        if (damage != "remove") {
            EXPECT_EQ(capture.Errors().size(), 1u);
        }
        // Saving over a broken main file must not replace the good backup with it.
        reread.SetString("skinID", "3");
        ASSERT_TRUE(reread.Save());
        KeyValueStore backup(kv.BackupFile());
        ASSERT_TRUE(backup.Load());
        EXPECT_EQ(backup.GetString("skinID"), "2");
    }
}

TEST(KeyValueStore, AFailedWriteIsReportedAndLeavesTheOldFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    KeyValueStore kv(file);
    kv.SetString("coin", "5");
    ASSERT_TRUE(kv.Save());
    fs::create_directories(kv.TempFile());  // the temporary file cannot be created
    kv.SetString("coin", "6");
    log::Capture capture;
    EXPECT_FALSE(kv.Save());
    EXPECT_EQ(capture.Errors().size(), 1u);
    KeyValueStore reread(file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetString("coin"), "5");
}

}  // namespace
}  // namespace qd
