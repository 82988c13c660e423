// The scenario script runner on the real game: commands, their errors, window buttons, and the
// dump's paths and comparison.
#include <gtest/gtest.h>

#include <sstream>

#include "data/player_data_mgr.h"
#include "framework/ui/ui_manager.h"
#include "game/script_runner.h"
#include "game/state_dump.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "screens/panel_start/panel_start.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// Feeds short text scripts to the script runner on a running game and checks the status, the
// printed output and the error text, which this struct carries back together. The fixture keeps
// one game per test, while each script gets a new dump and runner, so coins, windows and added
// buttons last from script to script but line numbers start again at 1. Tests put their own
// buttons into the start screen to see which node a path or a point reaches. The last tests need
// no game: they check the dump's path lookup and its comparison of values.
struct Outcome {
    int status;
    std::string out, err;
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    Outcome RunScript(const std::string& script) {
        StateDump dump([this] { return game.h().platform().sound.PlayedClips(); });
        dump.ForgetEvents();  // as the start screen's wait does: the start-up's events are not the script's
        std::ostringstream out, err;
        ScriptRunner runner(game.h().loop(), game.h().platform(), dump, out, err);
        std::istringstream in(script);
        const int status = runner.Run(in);
        return {status, out.str(), err.str()};
    }
    int Coins() { return PlayerDataMgr::Instance().UserDataForTests().coin; }

    test::GameHarness game;
};

TEST_F(ScriptRunnerTest, CommentsBlankLinesAndSetUpCommands) {
    // The script mixes a comment line, a blank line, an indented command and a trailing comment.
    // Expecting 42.0 for 42 passes because numbers are compared by value, not by their text.
    const Outcome r = RunScript(
        "# set-up\n\n  setcoins 42   # a comment\nexpect coins 42.0\nexpect windows [\"Panel_Start\"]\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    EXPECT_EQ(Coins(), 42);
}

TEST_F(ScriptRunnerTest, AFailedExpectNamesItsLineAndTheRunGoesOn) {
    const Outcome r =
        RunScript("setcoins 7\nexpect coins 8\nexpect targets.Star {\"a\": [1, 2]}\nsetcoins 9\n");
    EXPECT_EQ(r.status, ScriptRunner::kExpectFailed);
    // Lines count from 1. The expected value is printed as compact JSON, without the blanks of the
    // script, and a path that leads nowhere, such as a target while no level runs, reads as null.
    EXPECT_EQ(r.err,
              "line 2: expect failed: coins expected 8 got 7\n"
              "line 3: expect failed: targets.Star expected {\"a\":[1,2]} got null\n");
    EXPECT_EQ(Coins(), 9) << "the script ran to its end";
}

// `depth` arrays, one inside the other, around 1.
std::string Nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST_F(ScriptRunnerTest, ScriptErrorsStopAtTheirLine) {
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"place 3 0 0", "SLOT must be 0, 1 or 2, not 3"},
        {"place 0 x 0", "ROW must be a whole number, not \"x\""},
        {"place 0 0 0", "slot 0 holds no piece"},  // no level started: the tray is empty
        {"wait -1", "SECONDS may not be negative"},
        {"wait soon", "SECONDS must be a number, not \"soon\""},
        {"expect coins", "usage: expect PATH VALUE"},
        {"expect coins {1", "VALUE is no JSON value: {1"},
        {"start 9999", "there is no level 9999"},
        {"tap 10", "a button is named WINDOW/PATH, not \"10\""},
        {"tap Panel_Nothing/Btn", "there is no window Panel_Nothing"},
        {"tap Panel_Start/NoSuchBtn", "there is no button Panel_Start/NoSuchBtn"},
        {"drag 0 0 10", "usage: drag X1 Y1 X2 Y2 [SECONDS]"},
        {"expect-ui Panel_Start/LevelBtn text",
         "usage: expect-ui WINDOW/NAME text|active|interactable VALUE"},
        {"expect-ui Panel_Start/LevelBtn colour \"red\"",
         "FIELD must be text, active or interactable, not \"colour\""},
        {"expect-ui LevelBtn text \"x\"", "an element is named WINDOW/NAME, not \"LevelBtn\""},
        {"expect-ui Panel_Nothing/Text text \"x\"", "there is no window Panel_Nothing"},
        {"expect-ui Panel_Start/NoSuchText text \"x\"", "there is no element Panel_Start/NoSuchText"},
        {"expect-ui Panel_Start/LevelBtn/Icon text \"x\"",
         "the element Panel_Start/LevelBtn/Icon draws no text"},
        {"expect-ui Panel_Start/LevelBtn/Text interactable true",
         "the element Panel_Start/LevelBtn/Text is no button"},
        {"expect-ui Panel_Start/LevelBtn text {1", "VALUE is no JSON value: {1"},
        {"video", "\"video\" needs the out-of-moves pop-up, and no game-over pop-up is shown"},
        // what only a level's windows offer, on the start screen
        {"restart", "\"restart\" needs a started level or a game-over pop-up, and there is neither"},
        {"next", "\"next\" needs a started level or a game-over pop-up, and there is neither"},
        {"continue", "\"continue\" needs a started level or a game-over pop-up, and there is neither"},
        {"home", "\"home\" needs a started level or a game-over pop-up, and there is neither"},
        {"back now", "usage: back"},
        {"window 720", "a window size is WxH, not \"720\""},
        {"window 99x960", "W must be between 100 and 8192, not 99"},
        {"window 720x9000", "H must be between 100 and 8192, not 9000"},
        {"where", "usage: where WINDOW/NAME"},
        {"where Panel_Start/NoSuch", "there is no element Panel_Start/NoSuch"},
        {"where Panel_Coin/CloseBtn", "the element Panel_Coin/CloseBtn is hidden"},
        {"quit now", "usage: quit"},
        // values beyond what the commands can count or convert
        {"wait 1e12", "SECONDS may be at most 86400, not 1e12"},
        {"wait 86400.5", "SECONDS may be at most 86400, not 86400.5"},
        {"drag 0 0 10 10 1e12", "SECONDS may be at most 86400, not 1e12"},
        {"place 0 2147483647 2147483647", "ROW must be between -100 and 100, not 2147483647"},
        {"place 0 0 -101", "COL must be between -100 and 100, not -101"},
        {"place 0 99999999999 0", "ROW must be between -100 and 100, not 99999999999"},
        {"setcoins 99999999999", "N must be between -2147483648 and 2147483647, not 99999999999"},
        {"tap 1e300 0", "X must be between -100000 and 100000, not 1e300"},
        {"drag 0 0 0 -100001", "Y2 must be between -100000 and 100000, not -100001"},
        {"expect coins 1e400", "VALUE holds a number out of range: 1e400"},
        {"expect coins [1, -1e400]", "VALUE holds a number out of range: [1, -1e400]"},
        {"expect coins " + Nested(65), "VALUE is nested deeper than 64 arrays or objects"},
        {"expect coins {\"a\": " + Nested(64) + "}", "VALUE is nested deeper than 64 arrays or objects"},
    };
    for (const Case& c : cases) {
        const Outcome r = RunScript(std::string("setcoins 1\n") + c.line + "\nsetcoins 2\n");
        EXPECT_EQ(r.status, ScriptRunner::kScriptError) << c.line;
        EXPECT_EQ(r.err, std::string("line 2: ") + c.message + "\n") << c.line;
        EXPECT_EQ(Coins(), 1) << c.line << ": the line after the error ran";
    }
}

TEST_F(ScriptRunnerTest, TheBoundsThemselvesAreAccepted) {
    // With the trays fixed, slot 0 is known to hold shape 1 once the level starts, which the
    // script relies on below.
    game.board().SetDebugTrays(true, {1, 1, 1});
    // brackets inside a text are no nesting
    const std::string deepText = "\"" + Nested(1000) + "\"";
    // The limits are legal arguments even where they hit nothing: row -100, column 100 lies far
    // off the board, so the piece returns and slot 0 still holds shape 1. The 64 arrays are the
    // deepest nesting taken, and the 1000 brackets inside the text do not count towards it.
    const Outcome r = RunScript(
        "setcoins 0\nstart 1\nplace 0 -100 100\nexpect tray.0.shape 1\ntap 100000 -100000\nexpect coins " +
        Nested(64) + "\nexpect coins " + deepText + "\n");
    EXPECT_EQ(r.status, ScriptRunner::kExpectFailed);
    EXPECT_EQ(r.err, "line 6: expect failed: coins expected " + Nested(64) +
                         " got 0\nline 7: expect failed: coins expected " + deepText + " got 0\n");
}

// A button that counts its clicks. Its pivot lies outside its rectangle (which spans 30..90
// canvas units right and up of the node's origin), so only a tap at the rectangle hits it.
Node* AddButton(Node* parent, const std::string& name, Vec2 pos, int* clicks) {
    Node* n = parent->AddChild(name);
    auto* r = n->AddComponent<RectTransform>();
    r->anchoredPosition = pos;
    // A pivot of -0.5 puts the near edge 0.5 x 60 = 30 units from the origin and the far edge 1.5
    // x 60 = 90, so the centre is 60 away on both axes.
    r->pivot = {-0.5f, -0.5f};
    r->sizeDelta = {60, 60};
    n->AddComponent<Image>();
    // The listener keeps the bare pointer, so the counter must outlive the last tap on the button.
    n->AddComponent<Button>()->AddListener([clicks] { ++*clicks; });
    return n;
}

TEST_F(ScriptRunnerTest, TapsAWindowButtonAtItsCentreAndRefusesHiddenOnes) {
    auto* start = UIManager::Instance().GetWindow<Panel_Start>();
    ASSERT_NE(start, nullptr);
    int clicks = 0, hiddenClicks = 0;
    Node* row = start->node()->AddChild("Row");
    row->AddComponent<RectTransform>()->anchoredPosition = {-300, 500};
    AddButton(row, "LevelBtn", {0, 0}, &clicks);
    AddButton(start->node(), "HiddenBtn", {300, -500}, &hiddenClicks)->SetActive(false);

    Outcome r = RunScript("tap Panel_Start/Row/LevelBtn\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    EXPECT_EQ(clicks, 1);

    r = RunScript("tap Panel_Start/HiddenBtn\n");
    EXPECT_EQ(r.status, ScriptRunner::kScriptError);
    EXPECT_EQ(r.err, "line 1: the button Panel_Start/HiddenBtn is hidden\n");

    // Hiding the window leaves the button's own active flag alone. It is refused all the same,
    // because a parent that is not active hides it too.
    UIManager::Instance().HideWindow<Panel_Start>();
    r = RunScript("tap Panel_Start/Row/LevelBtn\n");
    EXPECT_EQ(r.err, "line 1: the button Panel_Start/Row/LevelBtn is hidden\n");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(hiddenClicks, 0);
}

TEST_F(ScriptRunnerTest, ElementCentreIsWhereATapLandsAndSaysWhyWhenThereIsNone) {
    auto* start = UIManager::Instance().GetWindow<Panel_Start>();
    int clicks = 0, hiddenClicks = 0;
    Node* row = start->node()->AddChild("Row");
    row->AddComponent<RectTransform>()->anchoredPosition = {-300, 500};
    AddButton(row, "PageBtn", {0, 0}, &clicks);
    AddButton(start->node(), "HiddenBtn", {300, -500}, &hiddenClicks)->SetActive(false);
    std::string why;
    for (const char* target : {"Panel_Start/Row/PageBtn", "Panel_Start/PageBtn"}) {
        const auto at = ElementCentre(target, &why);
        ASSERT_TRUE(at) << target << ": " << why;
        PointerDriver([this] { game.h().loop().Frame(); }).Tap(*at);
    }
    EXPECT_EQ(clicks, 2);
    const struct {
        const char* target;
        const char* why;
    } cases[] = {
        {"Panel_Start", "an element is named WINDOW/NAME, not \"Panel_Start\""},
        {"Panel_Nope/PageBtn", "there is no window Panel_Nope"},
        {"Panel_Start/NoBtn", "there is no element Panel_Start/NoBtn"},
        {"Panel_Start/HiddenBtn", "the element Panel_Start/HiddenBtn is hidden"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ElementCentre(c.target, &why)) << c.target;
        EXPECT_EQ(why, c.why);
    }
    UIManager::Instance().HideWindow<Panel_Start>();
    EXPECT_FALSE(ElementCentre("Panel_Start/PageBtn", &why));
    EXPECT_EQ(why, "the element Panel_Start/PageBtn is hidden");
    EXPECT_EQ(hiddenClicks, 0);
}

TEST_F(ScriptRunnerTest, ElementsAreFoundByPathOrElseByTheEndOfThePathAnywhere) {
    auto* start = UIManager::Instance().GetWindow<Panel_Start>();
    int shallow = 0, deep = 0, hidden = 0;
    // The tree is Row with Inner and a visible HiddenBtn, and Inner with an inactive HiddenBtn and
    // Btn. Inner is added first on purpose: a search that goes down before it goes sideways meets
    // the inactive HiddenBtn before the visible one.
    Node* row = start->node()->AddChild("Row");
    row->AddComponent<RectTransform>()->anchoredPosition = {0, 700};
    Node* inner = row->AddChild("Inner");
    inner->AddComponent<RectTransform>();
    AddButton(inner, "HiddenBtn", {-400, 0}, &hidden)->SetActive(false);
    AddButton(inner, "Btn", {-200, 0}, &deep);
    AddButton(row, "HiddenBtn", {200, 0}, &shallow);
    Node* label = inner->Find("Btn")->AddChild("Label");
    label->AddComponent<RectTransform>();
    label->AddComponent<Text>()->text = "Hi";

    // a tap takes the first active button that ends the path: the hidden one deeper down is passed
    Outcome r = RunScript("tap Panel_Start/HiddenBtn\ntap Panel_Start/Inner/Btn\ntap Panel_Start/Btn\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    EXPECT_EQ(shallow, 1);
    // Both Inner/Btn and the shorter Btn end at the same button, hence two clicks from two taps.
    EXPECT_EQ(deep, 2);
    EXPECT_EQ(hidden, 0);

    // an expect-ui takes the first node, active or not; a button's text is the text under it
    r = RunScript(
        "expect-ui Panel_Start/HiddenBtn active false\n"
        "expect-ui Panel_Start/Row/HiddenBtn active true\n"
        "expect-ui Panel_Start/Btn text \"Hi\"\n"
        "expect-ui Panel_Start/Btn/Label text \"Hi\"\n"
        "expect-ui Panel_Start/Btn interactable true\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;

    // The group sits on Row, two levels above Btn, so this shows that interactable is worked out
    // through the parents. The button stays active, since the two fields are independent.
    row->AddComponent<CanvasGroup>()->interactable = false;
    r = RunScript("expect-ui Panel_Start/Btn interactable false\nexpect-ui Panel_Start/Btn active true\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    UIManager::Instance().HideWindow<Panel_Start>();
    r = RunScript("expect-ui Panel_Start/Btn active true\nexpect-ui Panel_Start/Btn text \"Hi\"\n");
    EXPECT_EQ(r.status, ScriptRunner::kExpectFailed);
    EXPECT_EQ(r.err, "line 1: expect failed: Panel_Start/Btn active expected true got false\n")
        << "a hidden window's elements are inactive but still read";
}

TEST_F(ScriptRunnerTest, TapAndDragUseDesignCoordinates) {
    auto* start = UIManager::Instance().GetWindow<Panel_Start>();
    int clicks = 0;
    // origin (-300, 500) from the centre of 1080 x 1920 is design point (240, 460); the
    // rectangle's centre is 60 units right and up of it
    AddButton(start->node(), "Btn", {-300, 500}, &clicks);
    // Design y grows downwards, so 960 - 500 = 460 and the button covers x 270..330, y 370..430.
    // The first tap hits its centre; the second, at the node's origin, and the third, at the
    // middle of the screen, miss it.
    EXPECT_EQ(RunScript("tap 300 400\ntap 240 460\ntap 540 960\n").status, ScriptRunner::kPassed);
    EXPECT_EQ(clicks, 1);
    // a drag that ends where it began on the button is a click; one that leaves it is not
    EXPECT_EQ(RunScript("drag 300 400 500 400 0.1\ndrag 295 395 305 405\n").status, ScriptRunner::kPassed);
    // The first drag ends at x 500, beyond the right edge at 330, and adds nothing. The second
    // moves 10 units each way but stays inside, and adds one.
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptRunnerTest, WindowResizesTheScreenAndWhereTellsAnElementsCentreInWindowPixels) {
    const Outcome r = RunScript("where Panel_Start/LevelBtn\nwindow 720x960\nwhere Panel_Start/LevelBtn\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    EXPECT_EQ(r.out,
              "{\"where\":\"Panel_Start/LevelBtn\",\"x\":540,\"y\":1200}\n"
              "{\"where\":\"Panel_Start/LevelBtn\",\"x\":360,\"y\":600}\n");
    EXPECT_EQ(game.engine().scene.screen, (ScreenInfo{720, 960}));
}

TEST_F(ScriptRunnerTest, DumpPrintsOneLineAndStartsSoundsAndEventsAfresh) {
    game.board().SetDebugTrays(true, {1, 1, 1});
    // The first dump takes the start event with it, so neither the second dump nor the closing
    // expect sees it again. An expect can therefore check what happened since the last dump.
    const Outcome r = RunScript("start 3\ndump\nplace 0 0 4\ndump\nexpect events []\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    std::istringstream lines(r.out);
    std::string first, second, rest;
    std::getline(lines, first);
    std::getline(lines, second);
    // Two dumps give exactly two lines; a passing expect writes nothing to the output.
    EXPECT_FALSE(std::getline(lines, rest));
    const DumpJson a = DumpJson::parse(first), b = DumpJson::parse(second);
    EXPECT_EQ(a["events"], DumpJson::parse(R"(["s_game_start"])"));
    EXPECT_EQ(b["events"], DumpJson::array());
    EXPECT_EQ(b["sounds"], DumpJson::parse(R"(["RemoveBlocks_line","SetBlock"])"));
    EXPECT_EQ(a["tray"][0]["shape"], 1);
    // The slot emptied by the drop reads as null. The other two pieces are still waiting, so no
    // new tray has been dealt.
    EXPECT_TRUE(b["tray"][0].is_null());
}

TEST_F(ScriptRunnerTest, PauseSavesOnceAndQuitEndsTheScript) {
    game.board().SetDebugTrays(true, {1, 1, 1});
    const Outcome r = RunScript(
        "start 1\nplace 0 8 8\npause\nexpect events [\"s_game_start\",\"s_game_finish\"]\nquit\nsetcoins "
        "3\n");
    EXPECT_EQ(r.status, ScriptRunner::kPassed) << r.err;
    ASSERT_TRUE(PlayerDataMgr::Instance().UserDataForTests().m_levelFile.has_value());
    EXPECT_NE(Coins(), 3) << "nothing runs after quit";
    EXPECT_TRUE(game.h().loop().quitRequested());
}

TEST(DumpPath, WalksObjectsAndArraysAndYieldsNullOffThePath) {
    const DumpJson d =
        DumpJson::parse(R"({"board":[[0,7],[1,0]],"bombs":{"4,4":3},"tray":[null,{"shape":5}]})");
    EXPECT_EQ(DumpAt(d, "board.0.1"), 7);
    // Only dots separate the steps of a path, so "4,4" is one key of the bombs object.
    EXPECT_EQ(DumpAt(d, "bombs.4,4"), 3);
    EXPECT_EQ(DumpAt(d, "tray.1.shape"), 5);
    EXPECT_EQ(DumpAt(d, "board.1"), DumpJson::parse("[1,0]"));
    // The paths leave the data in different ways: through a null, past the end, by a negative or
    // non-numeric index, by an unknown key, and into a plain number. Each has to give null instead
    // of throwing.
    for (const char* off :
         {"tray.0.shape", "board.2", "board.-1", "board.x", "nothing.at.all", "bombs.4,4.1"})
        EXPECT_TRUE(DumpAt(d, off).is_null()) << off;
}

TEST(DumpPath, ComparesNumbersByValueObjectsUnorderedArraysInOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"1", "1.0", true},
        {"1", "1.5", false},
        {"-2", "-2.0", true},
        {R"({"a":1,"b":[2]})", R"({"b":[2.0],"a":1})", true},
        {R"({"a":1})", R"({"a":1,"b":2})", false},
        {"[1,2]", "[2,1]", false},
        {"[1,[2]]", "[1.0,[2.0]]", true},
        {"null", "null", true},
        {"null", "0", false},
        {"true", "1", false},
        {R"("1")", "1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DumpEqual(DumpJson::parse(c.a), DumpJson::parse(c.b)), c.equal) << c.a << " vs " << c.b;
        // Compared the other way round as well: a test that walked the keys of one side would find
        // {"a":1} equal to {"a":1,"b":2} in one direction only.
        EXPECT_EQ(DumpEqual(DumpJson::parse(c.b), DumpJson::parse(c.a)), c.equal) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace qd
