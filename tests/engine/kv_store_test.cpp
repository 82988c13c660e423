// The preferences file: atomic replacement, the backup, and failures that keep the old data.
#include "engine/kv_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <vector>

#include "engine/log.h"
#include "support/harness.h"

namespace qd {
namespace {

int64_t SystemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files named "<file>.unreadable-*" beside `file`.
std::vector<fs::path> UnreadableCopies(const fs::path& file) {
    std::vector<fs::path> copies;
    const std::string prefix = file.filename().string() + ".unreadable-";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(prefix)) copies.push_back(entry.path());
    // The order is whatever the directory iteration gives, so callers that compare several copies
    // have to sort them.
    return copies;
}

TEST(KeyValueStore, SavesAndLoadsValuesWithAnyCharacters) {
    test::TempDir dir;
    // Quotes, line breaks, tabs and non-ASCII bytes, inside text that is itself JSON: all of it
    // must be escaped on saving and come back byte for byte.
    const std::string tricky = "{\"levelID\":\"12\"}\n\t\"quoted\" \xE4\xB8\xAD\xE6\x96\x87";
    {
        KeyValueStore kv(dir.path() / "prefs.json");
        ASSERT_TRUE(kv.Load());  // no file yet: an empty store
        kv.SetString("PlayerData", tricky);
        kv.SetString("gone", "x");
        kv.DeleteKey("gone");
        ASSERT_TRUE(kv.Save());
    }
    // A second store on the same path, so the values checked below come from the disk and not from
    // the first store's memory.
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
    // Makes Save stop once the temporary file is complete but before it takes the place of the
    // real one. Save reports false, and the main file still holds 100.
    kv.simulateCrashBeforeRename = true;
    EXPECT_FALSE(kv.Save());
    EXPECT_TRUE(fs::exists(kv.TempFile())) << "the new data was written, then the process died";

    KeyValueStore afterCrash(file);
    // Loading ignores the leftover temporary file: its 250 was never confirmed by a successful
    // save.
    ASSERT_TRUE(afterCrash.Load());
    EXPECT_EQ(afterCrash.GetString("coin"), "100");
    // The next good save replaces the leftover and keeps the previous file as the backup.
    afterCrash.SetString("coin", "300");
    ASSERT_TRUE(afterCrash.Save());
    EXPECT_FALSE(fs::exists(afterCrash.TempFile()));
    // The backup is the last file that was really in place, with 100. The interrupted 250 ends up
    // in neither file.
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
            // One case is JSON cut off inside a string, the other is not JSON at all.
            std::ofstream(file, std::ios::trunc) << (damage == "truncate" ? "{\"skinID\":\"" : "\x01\x02");
        }
        log::Capture capture;
        KeyValueStore reread(file);
        EXPECT_TRUE(reread.Load());
        EXPECT_EQ(reread.GetString("skinID"), "2");
        // A missing main file is replaced by the backup silently; one that exists but cannot be
        // parsed is logged as an error, once.
        if (damage != "remove") {
            EXPECT_EQ(capture.Errors().size(), 1u);
        }
        // Saving over a broken main file must not replace the good backup with it.
        reread.SetString("skinID", "3");
        ASSERT_TRUE(reread.Save());
        // The backup has the same format as the main file, so an ordinary store can open it
        // directly.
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
    // A directory occupies the temporary file's name, so opening that name for writing fails
    // whatever permissions the test runs with.
    fs::create_directories(kv.TempFile());  // the temporary file cannot be created
    kv.SetString("coin", "6");
    log::Capture capture;
    EXPECT_FALSE(kv.Save());
    EXPECT_EQ(capture.Errors().size(), 1u);
    // The first store still holds 6 in memory; only a new one shows what is on the disk.
    KeyValueStore reread(file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetString("coin"), "5");
}

TEST(KeyValueStore, AFileThatCannotBeReadIsKeptBeforeItIsReplaced) {
    struct Case {
        const char* name;
        std::string text;
        bool withBackup;
    };
    const Case cases[] = {
        {"a value that is not a string", R"({"PlayerData":"{}","coin":5})", false},
        {"truncated", R"({"PlayerData":"{\"coin\":)", false},
        {"not an object", "[\"PlayerData\"]", false},
        {"a number too large", R"({"PlayerData":"{}","n":1e400})", false},
        {"garbage beside a good backup", "\x01\x02\xFF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir.path() / "prefs.json";
        if (c.withBackup) {
            KeyValueStore good(file);
            good.SetString("PlayerData", "backup");
            ASSERT_TRUE(good.Save());
            ASSERT_TRUE(good.Save());  // the first file is now the backup as well
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        KeyValueStore kv(file);
        EXPECT_EQ(kv.Load(), c.withBackup);
        kv.SetString("PlayerData", "new");
        // The store's clock: time() may lag it across a second's turn (it reads the coarse clock).
        const int64_t before = SystemSeconds();
        log::Capture capture;
        ASSERT_TRUE(kv.Save());
        const int64_t after = SystemSeconds();

        const auto copies = UnreadableCopies(file);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(Slurp(copies[0]), c.text);
        const int64_t stamp =
            std::stoll(copies[0].filename().string().substr(std::string("prefs.json.unreadable-").size()));
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);
        ASSERT_EQ(capture.Errors().size(), 1u);
        EXPECT_NE(capture.Errors()[0].find(copies[0].string()), std::string::npos) << capture.Errors()[0];
        KeyValueStore reread(file);
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.GetString("PlayerData"), "new");
        if (c.withBackup) {
            KeyValueStore backup(kv.BackupFile());
            ASSERT_TRUE(backup.Load());
            EXPECT_EQ(backup.GetString("PlayerData"), "backup");
        }
        // A readable file is replaced as before, with no further copy.
        ASSERT_TRUE(reread.Save());
        EXPECT_EQ(UnreadableCopies(file).size(), 1u);
    }
}

TEST(KeyValueStore, AKeptCopyNeverReplacesAnEarlierOne) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    // Earlier copies under every name this second and the next few could take.
    const int64_t now = SystemSeconds();
    for (int64_t t = now; t <= now + 3; ++t)
        std::ofstream(file.string() + ".unreadable-" + std::to_string(t)) << "earlier";
    std::ofstream(file) << "broken";
    KeyValueStore kv(file);
    EXPECT_FALSE(kv.Load());
    ASSERT_TRUE(kv.Save());
    std::vector<std::string> texts;
    for (const fs::path& copy : UnreadableCopies(file)) {
        texts.push_back(Slurp(copy));
        if (texts.back() == "broken") {
            EXPECT_TRUE(copy.string().ends_with(".2")) << copy;
        }
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"broken", "earlier", "earlier", "earlier", "earlier"}));
}

TEST(KeyValueStore, KeepBackupAtNextSaveLeavesTheBackupForOneSave) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    KeyValueStore kv(file);
    for (const char* v : {"good", "suspect"}) {
        kv.SetString("k", v);
        ASSERT_TRUE(kv.Save());
    }
    // At this point the main file holds "suspect" and the backup "good". An ordinary save would
    // move "suspect" into the backup and lose "good".
    kv.KeepBackupAtNextSave();
    kv.SetString("k", "fresh");
    ASSERT_TRUE(kv.Save());
    KeyValueStore backup(kv.BackupFile());
    ASSERT_TRUE(backup.Load());
    EXPECT_EQ(backup.GetString("k"), "good") << "the suspect file must not become the backup";
    // Afterwards the file this store wrote is trusted again.
    kv.SetString("k", "later");
    ASSERT_TRUE(kv.Save());
    // Loading again replaces what this store read before, so the check sees the backup as it is
    // now. It holds "fresh", which shows that the exception covered one save only.
    ASSERT_TRUE(backup.Load());
    EXPECT_EQ(backup.GetString("k"), "fresh");
}

TEST(KeyValueStore, AFileOverTheSizeLimitIsUnreadableAndKeptAside) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    const std::string huge = R"({"PlayerData":")" + std::string(KeyValueStore::kMaxFileBytes, 'x') + R"("})";
    std::ofstream(file, std::ios::binary) << huge;
    KeyValueStore kv(file);
    log::Capture capture;
    EXPECT_FALSE(kv.Load());
    EXPECT_FALSE(kv.HasKey("PlayerData"));
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("larger than"), std::string::npos) << capture.Errors()[0];
    kv.SetString("PlayerData", "new");
    ASSERT_TRUE(kv.Save());
    const auto copies = UnreadableCopies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::file_size(copies[0]), huge.size());
    KeyValueStore reread(file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetString("PlayerData"), "new");
}

// Bytes this process has read so far, as the kernel counts them.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        uint64_t value = 0;
        io >> value;
        if (key == "rchar:") return value;
    }
    return 0;
}

TEST(KeyValueStore, ASaveDoesNotReadTheFileItWroteAgain) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    {
        KeyValueStore first(file);
        first.SetString("PlayerData", std::string(1024 * 1024, 'x'));
        ASSERT_TRUE(first.Save());
    }
    KeyValueStore kv(file);
    ASSERT_TRUE(kv.Load());
    for (int save = 0; save < 3; ++save) {
        const uint64_t before = BytesRead();
        ASSERT_NE(before, 0u) << "/proc/self/io is needed";
        ASSERT_TRUE(kv.Save());
        EXPECT_LT(BytesRead() - before, 64u * 1024) << "save " << save;
    }
    // A file changed behind the store's back is read again before it is replaced.
    std::ofstream(file, std::ios::trunc) << "broken";
    ASSERT_TRUE(kv.Save());
    EXPECT_EQ(UnreadableCopies(file).size(), 1u);
    EXPECT_EQ(kv.BackupString("PlayerData"), std::string(1024 * 1024, 'x'))
        << "the backup is the last good file";
}

TEST(KeyValueStore, LinksPlantedBesideTheFileAreNotWrittenThrough) {
    for (const char* planted : {"prefs.json.tmp", "prefs.json.bak.tmp", "prefs.json.bak"}) {
        SCOPED_TRACE(planted);
        test::TempDir dir, outside;
        const fs::path file = dir.path() / "prefs.json";
        const fs::path victim = outside.Write("precious.txt", "precious");
        KeyValueStore kv(file);
        kv.SetString("k", "1");
        ASSERT_TRUE(kv.Save());
        fs::create_symlink(victim, dir.path() / planted);
        kv.SetString("k", "2");
        ASSERT_TRUE(kv.Save());
        EXPECT_EQ(Slurp(victim), "precious");
        KeyValueStore reread(file);
        ASSERT_TRUE(reread.Load());
        EXPECT_EQ(reread.GetString("k"), "2");
        EXPECT_EQ(reread.BackupString("k"), "1");
    }
}

TEST(KeyValueStore, ReadsOneValueOfTheBackup) {
    test::TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    KeyValueStore kv(file);
    EXPECT_FALSE(kv.BackupString("k"));  // no backup file
    kv.SetString("k", "old");
    ASSERT_TRUE(kv.Save());
    kv.SetString("k", "new");
    ASSERT_TRUE(kv.Save());
    EXPECT_EQ(kv.BackupString("k"), "old");
    EXPECT_FALSE(kv.BackupString("other"));
    // The backup is now valid JSON, but the value is a number. It is treated as absent and not
    // turned into the text "1".
    std::ofstream(kv.BackupFile(), std::ios::trunc) << R"({"k":1})";
    EXPECT_FALSE(kv.BackupString("k"));
    // Looking into the backup leaves the store's own values as they were.
    EXPECT_EQ(kv.GetString("k"), "new");
}

}  // namespace
}  // namespace qd
