// The playing bot through the real binary: its JSON lines read back by jq, replays from a seed,
// drops the board always takes, and levels made so that the right play is known.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gameplay/gameplay_fixture.h"
#include "support/files.h"
#include "support/harness.h"
#include "support/process.h"

namespace {

using qd::test::ProcessResult;
using qd::test::RunProcess;
using qd::test::TempDir;

ProcessResult RunBot(const std::string& args) {
    return RunProcess("timeout 120 '" + std::string(QUADRILLE_BINARY) + "' --headless --bot " + args);
}

// jq over the given JSON lines, one output line per input line (-c); its status must be 0.
std::string Jq(const std::string& lines, const std::string& filter) {
    TempDir dir;
    dir.Write("runs.jsonl", lines);
    const ProcessResult r =
        RunProcess("jq -c '" + filter + "' '" + (dir.path() / "runs.jsonl").string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Every field with its type; jq prints `true` for a well-formed line.
constexpr const char* kWellFormed =
    R"((.level | type == "number") and (.seed | type == "number") and (.result == "win" or .result == "fail") and )"
    R"((.policy == "best" or .policy == "casual") and (.revive == "never" or .revive == "coins") and )"
    R"(([.placements, .rounds, .coinsEarned, .coinsSpent, .revivals, .gameSeconds] | all(type == "number")) and )"
    R"(.rejectedDrops == 0)";

TEST(BotCli, SeedReplaysEveryRunAndEveryDropIsTaken) {
    const ProcessResult first = RunBot("--levels 1-6 --runs 2 --seed 11");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<std::string> lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 12u) << first.out;
    for (const std::string& ok : Lines(Jq(first.out, kWellFormed))) EXPECT_EQ(ok, "true") << first.out;
    EXPECT_EQ(Jq(first.out, "[.level, .seed]"),
              "[1,11]\n[1,12]\n[2,11]\n[2,12]\n[3,11]\n[3,12]\n"
              "[4,11]\n[4,12]\n[5,11]\n[5,12]\n[6,11]\n[6,12]\n");
    // The table goes to standard error, so standard output stays JSON lines.
    EXPECT_NE(first.err.find("win rate"), std::string::npos) << first.err;

    const ProcessResult again = RunBot("--levels 1-6 --runs 2 --seed 11");
    EXPECT_EQ(again.out, first.out);
    // One run alone, from its seed, after nothing else has been played.
    const ProcessResult alone = RunBot("--levels 5 --seed 12");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, lines[9] + "\n");
    EXPECT_EQ(Jq(alone.out, "[.policy, .revive]"), "[\"best\",\"never\"]\n");

    // The casual player's own draws replay from the seed too.
    const std::string casualArgs = "--levels 3-4 --runs 3 --seed 21 --policy casual --revive coins";
    const ProcessResult casual = RunBot(casualArgs);
    ASSERT_EQ(casual.status, 0) << casual.err;
    for (const std::string& ok : Lines(Jq(casual.out, kWellFormed))) EXPECT_EQ(ok, "true") << casual.out;
    EXPECT_EQ(Jq(casual.out, "select(.policy != \"casual\" or .revive != \"coins\")"), "") << casual.out;
    EXPECT_EQ(RunBot(casualArgs).out, casual.out);
    const ProcessResult casualAlone = RunBot("--levels 4 --seed 22 --policy casual --revive coins");
    EXPECT_EQ(casualAlone.out, Lines(casual.out)[4] + "\n");
}

// A blocked cell in every 3x3 window, no star to clear: a single fits, a 3x3 piece never does,
// so each tray of a single and two 3x3 pieces ends in a failure after one placement.
void HopelessLevel(qd::test::Content& content) {
    content.tables.GuideData.clear();
    const std::string open = ".........", blocked = ".#..#..#.";
    content.Level(1, {open, blocked, open, open, blocked, open, open, blocked, open}, "4,1");
}

TEST(BotCli, AFailureSaidOverAndOverIsLoggedOnceNotOncePerRun) {
    // The game logs its failure line at every failed run, which the log writes once while it
    // repeats, so the table is not buried under them.
    qd::test::Content content;
    HopelessLevel(content);
    const ProcessResult r = RunBot("--assets '" + content.Options().assets.string() +
                                   "' --debug-shapes 1,11,11 --seed 1 --runs 4");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Lines(Jq(r.out, "select(.result == \"fail\") | .seed")).size(), 4u) << r.out;
    size_t failLines = 0;
    for (const std::string& line : Lines(r.err))
        failLines += line.find("Fail!!!") != std::string::npos ? 1 : 0;
    EXPECT_GE(failLines, 1u) << r.err;
    EXPECT_LT(failLines, 4u) << r.err;
}

TEST(BotCli, RejectsLevelsTheGameDoesNotHaveAndUnknownPlayers) {
    const ProcessResult policy = RunBot("--levels 1 --policy perfect");
    EXPECT_NE(policy.status, 0);
    EXPECT_EQ(policy.out, "");
    for (const char* levels : {"0-2", "3-1", "121", "1-121", "two"}) {
        const ProcessResult r = RunBot(std::string("--levels ") + levels);
        EXPECT_EQ(r.status, 2) << levels;
        EXPECT_EQ(r.out, "") << levels;
    }
}

TEST(BotCli, WinsALevelThatOnePlacementWins) {
    // One star in a bottom row that a single block completes, among many other places to drop it.
    qd::test::Content content;
    content.Level(1,
                  {".........", ".........", ".........", ".........", ".........", "#........", ".........",
                   "......#..", "###*####."},
                  "4,1");
    const auto assets = content.Options().assets;
    // Every run is dealt the developer trays, not only the first.
    const ProcessResult r =
        RunBot("--assets '" + assets.string() + "' --debug-shapes 1,1,1 --seed 3 --runs 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Jq(r.out, "[.result, .placements, .revivals]"), "[\"win\",1,0]\n[\"win\",1,0]\n") << r.out;
}

TEST(BotCli, RevivesThroughTheCoinButtonWhileTheCoinsLast) {
    qd::test::Content content;
    HopelessLevel(content);
    const auto assets = content.Options().assets;
    const std::string args =
        "--assets '" + assets.string() + "' --debug-shapes 1,11,11,1,11,11,1,11,11,1,11,11 --seed 5 ";
    const std::string fields = "[.result, .placements, .revivals, .coinsSpent]";

    const ProcessResult never = RunBot(args);
    ASSERT_EQ(never.status, 0) << never.err;
    EXPECT_EQ(Jq(never.out, fields), "[\"fail\",1,0,0]\n") << never.out;
    // A fresh record holds 200 coins and a revival costs 100: two revivals, then the third
    // failure finds too few coins and ends the run.
    const ProcessResult coins = RunBot(args + "--revive coins");
    ASSERT_EQ(coins.status, 0) << coins.err;
    EXPECT_EQ(Jq(coins.out, fields), "[\"fail\",3,2,200]\n") << coins.out << coins.err;

    // The revival is the pop-up's button: with that button out of use there is none.
    const auto popUp = assets / "UIPrefabs/Panel_PopUp/Panel_GameOverPopUp.json";
    nlohmann::json layout = nlohmann::json::parse(std::ifstream(popUp));
    std::function<void(nlohmann::json&)> disable = [&](nlohmann::json& node) {
        if (node.value("name", "") == "ContinueBtnCoin")
            for (auto& comp : node.at("components"))
                if (comp.value("type", "") == "Button") comp["interactable"] = false;
        if (auto it = node.find("children"); it != node.end())
            for (auto& child : *it) disable(child);
    };
    disable(layout);
    std::ofstream(popUp) << layout.dump();
    const ProcessResult disabled = RunBot(args + "--revive coins");
    ASSERT_EQ(disabled.status, 0) << disabled.err;
    EXPECT_EQ(Jq(disabled.out, fields), "[\"fail\",1,0,0]\n") << disabled.out;
}

TEST(BotCli, ARecordInTheDataFolderIsNeverWrittenNotEvenWhenTheBotIsStopped) {
    TempDir data;
    const std::string game =
        "'" + std::string(QUADRILLE_BINARY) + "' --headless --data-dir '" + data.path().string() + "'";
    // The player's own record, as a short session leaves it.
    ASSERT_EQ(RunProcess("timeout 60 " + game + " --frames 30").status, 0);
    const std::string md5 = "md5sum < '" + (data / "prefs.json").string() + "'";
    const std::string before = RunProcess(md5).out;
    ASSERT_EQ(before.size(), 36u) << before;
    // A whole run, then one stopped by SIGTERM once its first level is played (the quit path
    // saves a player's game; the bot's is not one).
    ASSERT_EQ(RunProcess("timeout 120 " + game + " --bot --levels 1 --seed 2").status, 0);
    EXPECT_EQ(RunProcess(md5).out, before) << "a finished bot run wrote the record";
    const auto script = data.Write("stop.sh", game +
                                                  " --bot --seed 2 > bot.out & pid=$!\n"
                                                  "while [ ! -s bot.out ]; do sleep 0.05; done\n"
                                                  "kill -TERM $pid; wait $pid\n");
    const ProcessResult stopped =
        RunProcess("cd '" + data.path().string() + "' && timeout 120 sh '" + script.string() + "'");
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(stopped.err.find("bot: stopped after"), std::string::npos)
        << "the signal came too late: " << stopped.err;
    EXPECT_LT(Lines(qd::test::ReadText(data / "bot.out")).size(), 120u);
    EXPECT_EQ(RunProcess(md5).out, before) << "a stopped bot run wrote the record";
}

}  // namespace
