// Where the shipped layouts put things, on the screen, at the three screen shapes the game is laid
// out for: the balance pills of the windows that lie over each other, the counts of the target
// slots, and the buttons of the pop-up plates.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "engine/assets.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "screens/panel_start/panel_start.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// A node's rectangle in screen pixels (x, y of the top-left corner).
Rect OnScreen(const Node& n) {
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    const Rect r = n.rect()->LocalRect();
    const Vec2 a = cam->WorldToScreen(n.TransformPoint({r.x, r.y, 0}));
    const Vec2 b = cam->WorldToScreen(n.TransformPoint({r.x + r.w, r.y + r.h, 0}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The paper of a plate on screen: the rectangle its picture fills with the "paper" gradient (the
// face inside the frame), read from the picture itself; the whole plate if it has none.
Rect PaperOnScreen(const Node& plate) {
    const Rect whole = OnScreen(plate);
    const Image* img = plate.GetComponent<Image>();
    const SpriteAsset* pic = img ? img->sprite.get() : nullptr;
    if (!pic || !pic->isSvg || pic->width <= 0 || pic->height <= 0) return whole;
    std::ifstream in(pic->file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex paper(
        R"re(<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"[^>]*fill="url\(#paper\)")re");
    std::smatch m;
    if (!std::regex_search(svg, m, paper)) return whole;
    const float kx = whole.w / pic->width, ky = whole.h / pic->height;
    return {whole.x + std::stof(m[1]) * kx, whole.y + std::stof(m[2]) * ky, std::stof(m[3]) * kx,
            std::stof(m[4]) * ky};
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.w <= outer.x + outer.w + 0.5f && inner.y + inner.h <= outer.y + outer.h + 0.5f;
}

std::string Str(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

const ScreenInfo kShapes[] = {{1080, 1920}, {1080, 2520}, {1440, 1920}};  // 9:16, 9:21, 3:4

TEST(Layouts, APopUpsBalancePillCoversThePillOfTheScreenBeneath) {
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        game.StartLevel(1);
        CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::gold);
        GameOverTipMgr::ShowTip(CommonTipType::FailTip);
        game.Step();
        UIManager& ui = UIManager::Instance();
        const Rect inGame = OnScreen(*ui.GetWindow<Panel_Game>()->node()->Find("CoinBtn"));
        for (BaseWindow* w :
             std::initializer_list<BaseWindow*>{ui.GetWindow<Panel_Start>(), ui.GetWindow<Panel_Coin>(),
                                                ui.GetWindow<Panel_GameOverPopUp>()}) {
            const Rect pill = OnScreen(*w->node()->Find("CoinBtn"));
            EXPECT_NEAR(pill.x, inGame.x, 1)
                << w->TypeName() << " " << Str(pill) << " in game " << Str(inGame);
            EXPECT_NEAR(pill.y, inGame.y, 1)
                << w->TypeName() << " " << Str(pill) << " in game " << Str(inGame);
            EXPECT_NEAR(pill.w, inGame.w, 1) << w->TypeName();
            EXPECT_NEAR(pill.h, inGame.h, 1) << w->TypeName();
        }
    }
}

TEST(Layouts, ATargetsCountStandsBelowItsSlotNotOverIt) {
    test::GameHarness game;
    game.StartLevel(6);  // two targets
    GameOverTipMgr::ShowTip(CommonTipType::FailTip);
    game.Step();
    UIManager& ui = UIManager::Instance();
    struct Slot {
        std::string where;
        Node *frame, *text;
    };
    std::vector<Slot> slots;
    // in the intro and the failure pop-up the count stands on the paper below the slot (on the
    // in-game bar it sits on the slot's foot)
    Node* intro = ui.GetWindow<Panel_GameStart>()->slots.runtimeItemList[0]->node();
    slots.push_back({"intro", intro->Find("Slot") ? intro->Find("Slot") : intro, intro->Find("Text")});
    Node* fail = ui.GetWindow<Panel_GameOverPopUp>()->node()->Find("FailTip/Plate/Targets");
    for (const char* item : {"Item1", "Item2"})
        slots.push_back(
            {item, fail->Find(std::string(item) + "/Slot"), fail->Find(std::string(item) + "/Text")});
    for (const Slot& s : slots) {
        ASSERT_TRUE(s.frame && s.text) << s.where;
        const Rect frame = OnScreen(*s.frame), text = OnScreen(*s.text);
        EXPECT_GE(text.y, frame.y + frame.h - 1)
            << s.where << ": count " << Str(text) << ", slot " << Str(frame);
    }
}

TEST(Layouts, EveryButtonOfAPopUpButItsCloseButtonLiesOnThePaperOfItsPlate) {
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        TipMgr::ShowTip(CommonTipType::JustTip);
        CoinWindowTip::ShowTip(UiPosition::home, AdNeedType::gold);
        game.Step();
        UIManager& ui = UIManager::Instance();
        std::vector<Node*> plates = {ui.GetWindow<Panel_PopUp>()->node()->Find("JustTip/Plate"),
                                     ui.GetWindow<Panel_Coin>()->node()->Find("BG")};
        for (const char* item : {"OutOfMoveTip", "FailTip", "SuccessTip"})
            plates.push_back(ui.GetWindow<Panel_GameOverPopUp>()->node()->Find(std::string(item) + "/Plate"));
        for (Node* plate : plates) {
            ASSERT_NE(plate, nullptr);
            std::vector<Button*> buttons;
            plate->GetComponentsInChildren<Button>(buttons, true);
            for (Button* b : buttons) {
                if (b->node()->name.starts_with("CloseBtn")) continue;  // hangs on the corner
                EXPECT_TRUE(Inside(OnScreen(*b->node()), PaperOnScreen(*plate)))
                    << b->node()->Path() << " " << Str(OnScreen(*b->node())) << " off the paper of its plate "
                    << Str(PaperOnScreen(*plate));
            }
        }
    }
}

}  // namespace
}  // namespace qd
