// The real binary: command-line options and a short headless run.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/harness.h"
#include "support/process.h"

namespace {

qd::test::ProcessResult RunGame(const std::string& args) {
    return qd::test::RunProcess(std::string(QUADRILLE_BINARY) + " " + args + " 2>&1");
}

TEST(Cli, HeadlessFramesRunAndExitZero) {
    qd::test::TempDir data;
    auto r = RunGame("--headless --frames 60 --seed 3 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Cli, HelpVersionAndBadOptions) {
    auto help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--data-dir", "--assets", "--lang", "--seed", "--frames"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    auto version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("quadrille"), std::string::npos);
    EXPECT_NE(RunGame("--frames many").status, 0);
    EXPECT_NE(RunGame("--assets /no/such/folder --headless --frames 1").status, 0);
}

// What jq prints for `filter` over a file.
std::string Jq(const std::string& filter, const std::filesystem::path& file) {
    auto r = qd::test::RunProcess("jq -r '" + filter + "' '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << "jq is needed as the oracle: " << r.err;
    return r.out;
}

TEST(Cli, DamagedSavedDataStillStartsAndLosesNothing) {
    struct Case {
        const char* name;
        const char* prefs;
        const char* backup;  // nullptr: none
        const char* coins;   // in the record the run saved
        const char* corrupt;
    };
    const Case cases[] = {
        // A new record has the shipped gold table's Gold_Default coins.
        {"a number too large", R"({"PlayerData":"{\"coin\":1e400}"})", nullptr, "200\n",
         "{\"coin\":1e400}\n"},
        {"a good backup", R"({"PlayerData":"{\"coin\":1e400}"})",
         R"({"PlayerData":"{\"coin\":999,\"levelID\":3,\"passLevel\":2}"})", "999\n", "{\"coin\":1e400}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::test::TempDir data;
        const auto prefs = data.path() / "prefs.json";
        std::ofstream(prefs) << c.prefs;
        if (c.backup) std::ofstream(data.path() / "prefs.json.bak") << c.backup;
        auto r = RunGame("--headless --frames 120 --seed 1 --data-dir " + data.path().string());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(Jq(".PlayerData | fromjson | .coin", prefs), c.coins);
        EXPECT_EQ(Jq(".[\"PlayerData.corrupt\"]", prefs), c.corrupt);
        if (c.backup) {
            EXPECT_EQ(Jq(".PlayerData | fromjson | .coin", data.path() / "prefs.json.bak"), "999\n");
        }
    }
}

}  // namespace
