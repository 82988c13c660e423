// Scenario scripts through the real binary: determinism, exit statuses, the state dump at the end
// of a run, and a script on the drawing backend.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "support/harness.h"
#include "support/process.h"

namespace {

using qd::test::ProcessResult;
using qd::test::TempDir;

class ScriptCli : public ::testing::Test {
protected:
    // Runs the game on a fresh data folder with the script's text (progress is saved as it
    // changes, so each run gets its own folder).
    ProcessResult Script(const std::string& text, const std::string& args = "--headless",
                         const std::string& env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy") {
        const auto file = dir.Write("script.txt", text);
        const std::string data = (dir.path() / ("data" + std::to_string(runs++))).string();
        return qd::test::RunProcess(env + " '" + std::string(QUADRILLE_BINARY) + "' " + args + " --script '" +
                                    file.string() + "' --data-dir '" + data + "'");
    }
    TempDir dir;
    int runs = 0;
};

// Random trays (no developer shapes, and a level without a guide): each slot's piece is tried
// once, and flies back where it does not fit.
constexpr const char* kRandomPlay = "start 8\nplace 0 2 0\nplace 1 6 3\nplace 2 8 0\nwait 1\ndump\n";

TEST_F(ScriptCli, TheSameSeedGivesTheSameDumps) {
    const ProcessResult a = Script(kRandomPlay, "--headless --seed 11 --dump-state");
    ASSERT_EQ(a.status, 0) << a.err;
    const ProcessResult b = Script(kRandomPlay, "--headless --seed 11 --dump-state");
    EXPECT_EQ(a.out, b.out);
    const ProcessResult other = Script(kRandomPlay, "--headless --seed 12 --dump-state");
    // Without this check a game that ignored --seed and always dealt the same trays would pass the
    // comparison above.
    EXPECT_NE(a.out, other.out) << "the seed reaches the trays";
    // the script's dump, then the one at the end; both one line of JSON
    const auto newline = a.out.find('\n');
    // The test must stop here if there is no newline: npos + 1 wraps to 0, and both parses below
    // would read the whole output.
    ASSERT_NE(newline, std::string::npos);
    const auto first = nlohmann::json::parse(a.out.substr(0, newline));
    // The parser throws on anything but whitespace after the value, so a third dump or stray text
    // on stdout fails here.
    const auto last = nlohmann::json::parse(a.out.substr(newline + 1));
    EXPECT_EQ(first["board"], last["board"]);
    EXPECT_EQ(first["levelID"], 8);
    // A dump empties the event list: the start of the level shows in the first dump and is gone
    // from the second.
    EXPECT_EQ(first["events"], nlohmann::json::parse(R"(["s_game_start"])"));
    EXPECT_EQ(last["events"], nlohmann::json::array())
        << "the end dump shows what came since the script's dump";
}

// Separates a failed check, after which the script carries on, from a script error, which ends it
// at once.
TEST_F(ScriptCli, ExitStatusesNameTheLine) {
    const ProcessResult failed =
        Script("expect coins 1\n# comment\nexpect windows [\"Panel_Start\"]\ndump\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("line 1: expect failed: coins expected 1 got "), std::string::npos)
        << failed.err;
    EXPECT_EQ(failed.err.find("line 3"), std::string::npos) << failed.err;
    EXPECT_NE(failed.out.find("\"windows\":[\"Panel_Start\"]"), std::string::npos)
        << "the script ran to its end";

    // The failing check of the first run stands here again, yet the status is 2: a script error
    // outranks a failed expect.
    const ProcessResult unknown = Script("expect coins 1\nwait 0.1\nfly away\ndump\n");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("line 3: unknown command \"fly\""), std::string::npos) << unknown.err;
    EXPECT_EQ(unknown.out, "") << "the run stopped at the error";

    const ProcessResult button = Script("tap Panel_Start/NoSuchBtn\n");
    EXPECT_EQ(button.status, 2);
    EXPECT_NE(button.err.find("line 1: there is no button Panel_Start/NoSuchBtn"), std::string::npos)
        << button.err;

    // a missing element is a script error; a wrong value a failed check, and the run goes on
    const ProcessResult missing = Script("expect-ui Panel_Start/NoSuchText text \"x\"\ndump\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("line 1: there is no element Panel_Start/NoSuchText"), std::string::npos)
        << missing.err;
    const ProcessResult wrong =
        Script("expect-ui Panel_Start/LevelBtn/Text text \"LEVEL 2\"\nsetcoins 5\nexpect coins 5\n");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(
        wrong.err.find(
            "line 1: expect failed: Panel_Start/LevelBtn/Text text expected \"LEVEL 2\" got \"LEVEL 1\""),
        std::string::npos)
        << wrong.err;

    // In a script, a headless screenshot is only a warning and leaves the status at 0.
    const ProcessResult passed = Script("setcoins 5\nexpect coins 5\nscreenshot never.png\n");
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_NE(passed.err.find("line 3: warning: a headless run draws nothing"), std::string::npos)
        << passed.err;
}

// Values the commands could not count, convert or hold are script errors, never a crash, a hang
// or a silent pass.
TEST_F(ScriptCli, OutOfBoundsValuesAreScriptErrorsNamingTheLine) {
    struct Case {
        std::string script;
        std::string message;
    };
    const Case cases[] = {
        {"expect coins 1e400\n", "line 1: VALUE holds a number out of range: 1e400"},
        {"setcoins 0\nexpect coins " + std::string(100000, '[') + std::string(100000, ']') + "\n",
         "line 2: VALUE is nested deeper than 64 arrays or objects"},
        {"wait 1e12\n", "line 1: SECONDS may be at most 86400, not 1e12"},
        {"start 1\nplace 0 2147483647 2147483647\n",
         "line 2: ROW must be between -100 and 100, not 2147483647"},
    };
    for (const Case& c : cases) {
        // The added dump would print if the run got past the bad value, so empty output proves
        // that it stopped.
        const ProcessResult r = Script(c.script + "dump\n");
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        // The newline ties the message to the end of its line; extra text after it would fail the
        // match.
        EXPECT_NE(r.err.find(c.message + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "the run stopped at the error";
    }
}

TEST_F(ScriptCli, OptionsAroundScripts) {
    const auto data = (dir.path() / "data").string();
    // Built by hand because Script() always passes --script, and these runs need the options
    // without one or with a missing file.
    const std::string game = std::string(QUADRILLE_BINARY) + " --headless --data-dir '" + data + "' ";
    // No level is started, so the shapes asked for do not appear: the start panel is up and all
    // three tray slots are null.
    const ProcessResult frames =
        qd::test::RunProcess(game + "--frames 120 --dump-state --debug-shapes 1,2,3");
    ASSERT_EQ(frames.status, 0) << frames.err;
    const auto dump = nlohmann::json::parse(frames.out);
    EXPECT_EQ(dump["windows"], nlohmann::json::parse(R"(["Panel_Start"])"));
    EXPECT_EQ(dump["tray"], nlohmann::json::parse("[null,null,null]"));
    for (const char* key : {"windows", "board", "bombs", "tray", "targets", "onBoard", "coins", "levelID",
                            "passLevel", "boardLevel", "round", "phase", "gameFinished", "oneLevelGetCoin",
                            "oneLevelUseCoin", "sounds", "events"})
        EXPECT_TRUE(dump.contains(key)) << key;

    EXPECT_EQ(qd::test::RunProcess(game + "--frames 1 --debug-shapes 1,x").status, 2);
    EXPECT_NE(qd::test::RunProcess(game + "--script /no/such/script.txt").status, 0);
}

// The empty argument string replaces the default --headless, so the game opens a window on the
// offscreen driver.
TEST_F(ScriptCli, AScriptOnTheDrawingBackendTakesScreenshots) {
    const auto png = dir.path() / "level.png";
    const ProcessResult r = Script("start 3\nscreenshot " + png.string() +
                                       "\nexpect windows [\"Panel_Game\"]\n"
                                       "expect sounds null\n",
                                   "");
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(png, std::ios::binary);
    // Filled with zero bytes first, so a missing or short file fails the signature check.
    std::string magic(8, '\0');
    in.read(magic.data(), 8);
    EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
}

}  // namespace
