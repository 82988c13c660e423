// The settings window's plate by where it was opened, and the skins: what the board, the tray, the
// target slots and the images draw after a switch, the order of the re-skin, and the choice kept
// for the next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/player_data_mgr.h"
#include "engine/assets.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/shape.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_setting/setting_window_tip.h"
#include "screens/panel_skin/panel_skin.h"
#include "screens/panel_skin/skin_items.h"
#include "screens/panel_skin/skin_mgr.h"
#include "support/game_harness.h"
#include "support/harness.h"

namespace qd {
namespace {

// Calls the button's click directly, without going through pointer input. The ASSERT leaves only
// this helper, so after a wrong path the calling test records a failure and carries on.
void Click(BaseWindow* w, const char* path) {
    Node* n = w->node()->Find(path);
    ASSERT_NE(n, nullptr) << path;
    n->GetComponent<Button>()->Click();
}

// Looks at the whole chain of parents, so a button under a hidden group counts as inactive. A path
// that does not exist also gives false.
bool Active(BaseWindow* w, const char* path) {
    Node* n = w->node()->Find(path);
    return n && n->ActiveInHierarchy();
}

TEST(SettingsWindow, PlateAndButtonsFollowWhereItWasOpened) {
    test::GameHarness game;
    struct Case {
        const char* uitype;
        float height;
        bool inGame;
    };
    for (const Case& c :
         {Case{"home", Panel_Setting::kHomeHeight, false}, Case{"game", Panel_Setting::kGameHeight, true},
          Case{"home", Panel_Setting::kHomeHeight, false}}) {
        SettingWindowTip::ShowTip(c.uitype);
        auto* w = UIManager::Instance().GetWindow<Panel_Setting>();
        ASSERT_NE(w, nullptr);
        game.Step();
        EXPECT_FLOAT_EQ(w->node()->Find("BG")->rect()->sizeDelta.y, c.height) << c.uitype;
        EXPECT_FLOAT_EQ(w->node()->Find("BG")->rect()->sizeDelta.x, 900) << c.uitype;
        EXPECT_EQ(Active(w, "BG/ListBtn/ContactUs"), !c.inGame) << c.uitype;
        for (const char* b : {"BG/ListBtn/ContinueBtn", "BG/ListBtn/REPLAYBtn", "BG/ListBtn/HOMEBtn"})
            EXPECT_EQ(Active(w, b), c.inGame) << c.uitype << " " << b;
        EXPECT_TRUE(Active(w, "BG/VOICE") && Active(w, "BG/MUSIC")) << c.uitype;
        UIManager::Instance().HideWindow<Panel_Setting>(false);
    }
}

// How many pictures drawn now come from each skin's item folder.
struct Drawn {
    // These count sprites in the draw list, not nodes, so a block that exists but is hidden does
    // not add to them.
    int skin0 = 0, skin1 = 0;
    std::vector<std::string> boards;  // the board backgrounds drawn
};
Drawn DrawnItems(Engine& e) {
    std::vector<DrawItem> items;
    e.scene.CollectDrawList(items);
    Drawn d;
    for (const DrawItem& i : items) {
        // Entries without a sprite have no path to sort by.
        if (!i.sprite) continue;
        const std::string& p = i.sprite->path;
        if (p.starts_with("Sprites/Items/Skin0/")) ++d.skin0;
        if (p.starts_with("Sprites/Items/Skin1/")) ++d.skin1;
        if (p.starts_with("Sprites/Board/Board")) d.boards.push_back(p);
    }
    return d;
}

// Gives the path of the picture in the in-game target slot, counted from 0, or "" when the window,
// the icon or the sprite is missing. A starts_with check on "" then fails instead of crashing.
std::string TargetSprite(int index) {
    auto* game = UIManager::Instance().GetWindow<Panel_Game>();
    Node* icon = game ? game->node()->Find("Target/Sort/Item" + std::to_string(index) + "/Icon") : nullptr;
    Image* img = icon ? icon->GetComponent<Image>() : nullptr;
    return img && img->sprite.get() ? img->sprite.get()->path : "";
}

TEST(Skins, SwitchingReSkinsBoardTrayTargetsAndBackground) {
    test::GameHarness game;
    game.StartLevel(3);
    Engine& e = game.engine();
    Node* bg = e.scene.root().Find("Main(Clone)/Main Camera/bg");
    ASSERT_NE(bg, nullptr);
    auto* skin = UIManager::Instance().ShowWindow<Panel_Skin>();
    ASSERT_NE(skin, nullptr);

    // A new player starts on the second skin.
    const Drawn first = DrawnItems(e);
    ASSERT_GT(first.skin1, 3) << "level 3's blocks and the tray";
    EXPECT_EQ(first.skin0, 0);
    EXPECT_EQ(first.boards, std::vector<std::string>{"Sprites/Board/Board99_1"});
    EXPECT_TRUE(TargetSprite(0).starts_with("Sprites/Items/Skin1/")) << TargetSprite(0);
    EXPECT_TRUE(bg->activeSelf()) << "the second skin shows the background picture";
    EXPECT_TRUE(Active(skin, "SkinMenu/SkinBG/SkinBtn2/SelectedImg"));
    EXPECT_FALSE(Active(skin, "SkinMenu/SkinBG/SkinBtn1/SelectedImg"));

    Click(skin, "SkinMenu/SkinBG/SkinBtn1");
    game.Step();
    const Drawn zero = DrawnItems(e);
    EXPECT_EQ(zero.skin1, 0) << "every block of the board and the tray is re-skinned";
    EXPECT_EQ(zero.skin0, first.skin1);
    EXPECT_EQ(zero.boards, std::vector<std::string>{"Sprites/Board/Board99_0"});
    EXPECT_TRUE(TargetSprite(0).starts_with("Sprites/Items/Skin0/")) << TargetSprite(0);
    EXPECT_FALSE(bg->activeSelf());
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().skinID, 0);
    EXPECT_TRUE(Active(skin, "SkinMenu/SkinBG/SkinBtn1/SelectedImg"));
    EXPECT_FALSE(Active(skin, "SkinMenu/SkinBG/SkinBtn2/SelectedImg"));

    // A piece placed after the switch lies on the board in the new skin.
    game.Place(0, 3, 2);
    game.Step();
    EXPECT_EQ(DrawnItems(e).skin1, 0);

    Click(skin, "SkinMenu/SkinBG/SkinBtn2");
    game.Step();
    const Drawn back = DrawnItems(e);
    EXPECT_EQ(back.skin0, 0);
    EXPECT_GT(back.skin1, 3);
    EXPECT_EQ(back.boards, std::vector<std::string>{"Sprites/Board/Board99_1"});
    EXPECT_TRUE(TargetSprite(0).starts_with("Sprites/Items/Skin1/"));
    EXPECT_TRUE(bg->activeSelf());
}

// Records the skins it is given, in a shared log.
class RecordingSkin : public ComponentOf<RecordingSkin>, public ISkin {
public:
    const char* TypeName() const override { return "RecordingSkin"; }
    void ChangeSkin(int ID) override { log->push_back(node()->name + ":" + std::to_string(ID)); }
    // ChangeSkin uses this pointer without a check, so it has to be set before the skin manager
    // can call the component. The log belongs to the test.
    std::vector<std::string>* log = nullptr;
};

TEST(Skins, LastRegisteredFirstGoneOnesDroppedAndTheSameSkinDoesNothing) {
    test::GameHarness game;
    std::vector<std::string> log;
    SkinMgr& skins = SkinMgr::Instance();
    Node& root = game.engine().scene.root();
    for (const char* name : {"a", "b", "c"}) {
        auto* r = root.AddChild(name)->AddComponent<RecordingSkin>();
        r->log = &log;
        skins.OnSkinItemInit(r);
        // A second entry for the same item would put "c:0" into the log twice.
        skins.OnSkinItemInit(r);  // listed once
    }
    root.Find("b")->Destroy();
    // The frame lets the destruction of "b" take effect before the manager goes through its list.
    // The manager is not told about it and must skip the entry itself.
    game.Step();
    auto* skin = UIManager::Instance().ShowWindow<Panel_Skin>();
    Click(skin, "SkinMenu/SkinBG/SkinBtn2");  // skin 1 is applied already
    EXPECT_TRUE(log.empty());
    Click(skin, "SkinMenu/SkinBG/SkinBtn1");
    // Registered as a, b, c and called in reverse, with b gone, this leaves c and then a.
    EXPECT_EQ(log, (std::vector<std::string>{"c:0", "a:0"}));
    EXPECT_EQ(skins.AppliedSkin(), 0);
}

TEST(Skins, AnImageWithoutAPictureForTheSkinTurnsTransparent) {
    test::GameHarness game;
    Node* n = game.engine().scene.root().AddChild("Img");
    auto* img = n->AddComponent<Image>();
    auto* item = n->AddComponent<SkinImgItem>();
    // The index is the skin's ID: skin 0 has a picture and skin 1 has none.
    item->m_skins = {"Sprites/UI/BarTop", ""};
    // The item finds the Image on its own node during this frame. ChangeSkin works on m_target, so
    // it is called only afterwards.
    game.Step();
    ASSERT_EQ(item->m_target, img);
    item->ChangeSkin(1);
    EXPECT_EQ(img->color, Color::Clear());
    item->ChangeSkin(0);
    EXPECT_EQ(img->sprite.path(), "Sprites/UI/BarTop");
    // The colour has to come back along with the picture: after skin 1 it is clear, and the new
    // sprite would stay invisible.
    EXPECT_EQ(img->color, Color::White());
    item->ChangeSkin(2);  // beyond the list: the look stays
    EXPECT_EQ(img->sprite.path(), "Sprites/UI/BarTop");
}

TEST(Skins, TheChosenSkinIsAppliedAtTheNextStart) {
    // Declared outside the inner block so that the folder outlasts the first harness and the
    // second one reads the same saved data.
    test::TempDir data;
    ContextOptions o;
    o.dataDir = data.path();
    {
        // The inner scope ends this run completely before the second harness is built, as both
        // work on the same singletons.
        test::GameHarness game(o);
        auto* skin = UIManager::Instance().ShowWindow<Panel_Skin>();
        Click(skin, "SkinMenu/SkinBG/SkinBtn1");
        ASSERT_TRUE(PlayerDataMgr::Instance().Save());
    }
    test::GameHarness game(o);
    // Checked before any window is opened, so the skin must come from the saved record at start-up
    // and not from the skin window.
    EXPECT_EQ(SkinMgr::Instance().AppliedSkin(), 0);
    game.StartLevel(3);
    const Drawn d = DrawnItems(game.engine());
    EXPECT_EQ(d.skin1, 0);
    // Shows that skin 0 is really drawn; the zero for skin 1 alone would also hold for an empty
    // scene.
    EXPECT_GT(d.skin0, 0);
    EXPECT_EQ(d.boards, std::vector<std::string>{"Sprites/Board/Board99_0"});
    auto* skin = UIManager::Instance().ShowWindow<Panel_Skin>();
    EXPECT_TRUE(Active(skin, "SkinMenu/SkinBG/SkinBtn1/SelectedImg"));
    EXPECT_FALSE(Active(skin, "SkinMenu/SkinBG/SkinBtn2/SelectedImg"));
}

}  // namespace
}  // namespace qd
