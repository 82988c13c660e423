// The level list on a game with a chosen number of level files: its pages, the locks and the
// marker, the swipe rule, the arrows and dots, and a tapped button starting its level. What the
// list shows is read through the state dump, as a scenario script reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "framework/ui/page_list_view.h"
#include "framework/ui/ui_manager.h"
#include "game/state_dump.h"
#include "screens/panel_level_list/level_scroll_view.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_start/panel_start.h"
#include "services/analytics_log.h"
#include "support/files.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// The shipped assets with level files 1 to `levels`, each a copy of the first level's map.
class LevelFiles {
public:
    explicit LevelFiles(int levels) {
        namespace fs = std::filesystem;
        fs::copy(QUADRILLE_SOURCE_ASSETS, dir.path(), fs::copy_options::recursive);
        const std::string first = test::ReadText(dir / "Data/1.json");
        const std::string id = R"("levelID":"1")";
        const size_t at = first.find(id);
        EXPECT_NE(at, std::string::npos);
        for (int n = 1; fs::exists(dir / ("Data/" + std::to_string(n) + ".json")); ++n)
            fs::remove(dir / ("Data/" + std::to_string(n) + ".json"));
        for (int n = 1; n <= levels; ++n) {
            std::string text = first;
            text.replace(at, id.size(), R"("levelID":")" + std::to_string(n) + "\"");
            test::WriteFile(dir / ("Data/" + std::to_string(n) + ".json"), text);
        }
    }
    test::TempDir dir;
};

class LevelListTest : public ::testing::Test {
protected:
    explicit LevelListTest(int levels = 30) : files(levels), game({.assets = files.dir.path()}) {}

    UIManager& ui() { return UIManager::Instance(); }
    Player& record() { return PlayerDataMgr::Instance().UserDataForTests(); }
    Panel_LevelList* list() { return ui().GetWindow<Panel_LevelList>(); }
    PageListView* view() { return list()->m_LevelScrollView->mPageListView; }
    Button* ButtonAt(BaseWindow* w, const std::string& path) {
        Node* n = w->node()->Find(path);
        return n ? n->GetComponent<Button>() : nullptr;
    }
    // The start screen's menu button, then one frame.
    void Open() {
        Button* menu = ButtonAt(ui().GetWindow<Panel_Start>(), "MenuBtn");
        ASSERT_NE(menu, nullptr);
        menu->Click();
        game.Step();
        ASSERT_TRUE(ui().IsWindowShown<Panel_LevelList>());
    }
    DumpJson Dump() { return StateDump().Take()["levelList"]; }
    // Frames until the list rests on a page (at most two seconds).
    void Settle() {
        for (int i = 0; i < 120 && (view()->IsSnapping() || view()->IsDragging()); ++i) game.Step();
    }
    // A finger on the page list moves `dx` pixels over `frames` frames, rests `hold` frames and
    // lets go; the list then settles.
    void Drag(float dx, int frames, int hold = 0) {
        Input& in = game.engine().input;
        const Vec2 start{540, 950};  // the middle of the page list on the 1080 x 1920 screen
        in.PushDown(start);
        game.Step();
        for (int i = 1; i <= frames; ++i) {
            in.PushMove({start.x + dx * static_cast<float>(i) / static_cast<float>(frames), start.y});
            game.Step();
        }
        game.Step(hold);
        in.PushUp({start.x + dx, start.y});
        game.Step();
        Settle();
    }
    // The level button of that name on a shown page, or null.
    Button* LevelButton(const std::string& name) {
        for (auto& page : list()->node()->Find("BG/SVRoot/Content")->children())
            if (page->activeSelf())
                if (Node* n = page->Find(name)) return n->GetComponent<Button>();
        return nullptr;
    }
    bool ArrowShown(const char* name) {
        return list()->node()->Find(std::string("BG/") + name)->activeSelf();
    }

    LevelFiles files;
    test::GameHarness game;
};

TEST_F(LevelListTest, ThirtyLevelsMakeThreePagesEndingInComingSoonAndHiddenButtons) {
    record().passLevel = 29;
    record().levelID = 30;
    Open();
    const DumpJson d = Dump();
    EXPECT_EQ(list()->m_LevelScrollView->totalLevelCount, 31);
    EXPECT_EQ(d["pages"], 3);
    ASSERT_EQ(d["page"], 2) << "level 30 is on the last page";
    const DumpJson& b = d["buttons"];
    ASSERT_EQ(b.size(), 12u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b[i]["text"], std::to_string(25 + i));
        EXPECT_EQ(b[i]["shown"], true);
        EXPECT_EQ(b[i]["interactable"], true);
        EXPECT_EQ(b[i]["marker"], i == 5);
    }
    EXPECT_EQ(b[6]["text"], "COMING\nSOON");
    EXPECT_EQ(b[6]["shown"], true);
    EXPECT_EQ(b[6]["interactable"], false);
    EXPECT_EQ(b[6]["locked"], false);
    EXPECT_EQ(b[6]["marker"], false);
    for (int i = 7; i < 12; ++i) EXPECT_EQ(b[i]["shown"], false) << i;
    EXPECT_EQ(d["dots"],
              DumpJson::parse(R"(["unselected", "unselected", "unselected", "selected", "hidden"])"));
    EXPECT_FALSE(ArrowShown("RightBtn"));
    EXPECT_TRUE(ArrowShown("LeftBtn"));
    ASSERT_NE(list()->m_PageText, nullptr);
    EXPECT_EQ(list()->m_PageText->text, "3 / 3");
}

TEST_F(LevelListTest, LocksFollowThePassedLevelAndTheMarkerTheCurrentOne) {
    record().passLevel = 4;
    record().levelID = 13;
    Open();
    DumpJson d = Dump();
    ASSERT_EQ(d["page"], 1) << "level 13 is the first of page 1";
    EXPECT_EQ(d["buttons"][0]["text"], "13");
    EXPECT_EQ(d["buttons"][0]["marker"], true);
    EXPECT_EQ(d["buttons"][0]["locked"], true) << "beyond passLevel + 1";
    EXPECT_EQ(d["dots"],
              DumpJson::parse(R"(["unselected", "unselected", "selected", "unselected", "unselected"])"));

    ButtonAt(list(), "BG/LeftBtn")->Click();
    Settle();
    d = Dump();
    ASSERT_EQ(d["page"], 0);
    for (int i = 0; i < 12; ++i) {
        const bool open = i < 5;  // levels 1 to 5
        EXPECT_EQ(d["buttons"][i]["text"], std::to_string(i + 1));
        EXPECT_EQ(d["buttons"][i]["interactable"], open) << i;
        EXPECT_EQ(d["buttons"][i]["locked"], !open) << i;
        EXPECT_EQ(d["buttons"][i]["marker"], false) << i;
    }
    EXPECT_FALSE(ArrowShown("LeftBtn"));
    EXPECT_TRUE(ArrowShown("RightBtn"));
    EXPECT_EQ(d["dots"][0], "hidden");

    ButtonAt(list(), "BG/LeftBtn")->Click();  // on the first page: nothing
    Settle();
    EXPECT_EQ(Dump()["page"], 0);
}

TEST_F(LevelListTest, ARestingReleaseSnapsBackAndASwipeTurnsExactlyOnePage) {
    record().levelID = 13;
    Open();
    ASSERT_EQ(Dump()["page"], 1);
    Drag(-330, 30, 10);  // 40 % of the page slowly, then the finger rests
    EXPECT_EQ(Dump()["page"], 1);
    EXPECT_FLOAT_EQ(view()->ItemLeftInViewport(1), 0);

    Drag(-500, 30, 10);  // past the middle, resting: the nearest page is the next
    EXPECT_EQ(Dump()["page"], 2);

    Drag(200, 4);  // a short fast swipe right
    EXPECT_EQ(Dump()["page"], 1);
    EXPECT_FLOAT_EQ(view()->ItemLeftInViewport(1), 0);

    Drag(-800, 4);  // nearly a whole page fast: one page, not two
    EXPECT_EQ(Dump()["page"], 2);
    EXPECT_EQ(list()->m_PageText->text, "3 / 3") << "the page number follows a swipe";
}

TEST_F(LevelListTest, ATappedLevelStartsOnceAndTheRedrawnPageTakesTapsAgain) {
    record().passLevel = 4;
    record().levelID = 5;
    Open();
    AnalyticsLog::Instance().Clear();
    Button* b = LevelButton("Level3");
    Button* locked = LevelButton("Level6");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(locked, nullptr);
    locked->Click();
    EXPECT_TRUE(ui().IsWindowShown<Panel_LevelList>()) << "a locked level does not start";
    b->Click();
    b->Click();  // a second tap while it starts
    EXPECT_FALSE(ui().IsWindowShown<Panel_LevelList>());
    game.Wait(3);
    EXPECT_EQ(record().levelID, 3);
    ASSERT_EQ(AnalyticsLog::Instance().Names(), (std::vector<std::string>{"s_game_start"}));
    const auto& params = AnalyticsLog::Instance().events().front().params;
    std::map<std::string, std::string> texts;
    for (const auto& [k, v] : params)
        if (std::holds_alternative<std::string>(v)) texts[k] = std::get<std::string>(v);
    EXPECT_EQ(texts, (std::map<std::string, std::string>{{"s_stage", "3"}, {"s_position", "list"}}));
    EXPECT_EQ(b->interactable, false);

    ui().ShowWindow<Panel_LevelList>();
    game.Step();
    EXPECT_EQ(b->interactable, true) << "the page is drawn afresh on showing";
}

class LevelListOfWholePagesTest : public LevelListTest {
protected:
    LevelListOfWholePagesTest() : LevelListTest(24) {}
};

TEST_F(LevelListOfWholePagesTest, TwentyFourLevelsLeaveComingSoonAloneOnAThirdPageWithFourDots) {
    record().passLevel = 24;
    record().levelID = 25;
    Open();
    const DumpJson d = Dump();
    EXPECT_EQ(d["pages"], 3);
    ASSERT_EQ(d["page"], 2);
    EXPECT_EQ(d["buttons"][0]["text"], "COMING\nSOON");
    for (int i = 1; i < 12; ++i) EXPECT_EQ(d["buttons"][i]["shown"], false) << i;
    // The last dot is the third page's own: it shows selected rather than vanishing.
    EXPECT_EQ(d["dots"], DumpJson::parse(R"(["unselected", "unselected", "unselected", "selected"])"));
}

class LevelListOfOnePageTest : public LevelListTest {
protected:
    LevelListOfOnePageTest() : LevelListTest(5) {}
};

TEST_F(LevelListOfOnePageTest, ASinglePageShowsNeitherArrow) {
    Open();
    EXPECT_EQ(Dump()["pages"], 1);
    EXPECT_FALSE(ArrowShown("LeftBtn"));
    EXPECT_FALSE(ArrowShown("RightBtn")) << "an arrow with no page behind it";
    EXPECT_EQ(Dump()["dots"], DumpJson::parse(R"(["hidden", "selected", "hidden"])"));
}

}  // namespace
}  // namespace qd
