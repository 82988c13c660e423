// The in-game screen and the level intro, headless on the shipped layouts: target slots in a row,
// item and coin flights, the coin counter.
#include "screens/panel_game/panel_game.h"

#include <gtest/gtest.h>

#include "context/game_response.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "support/game_harness.h"

namespace qd {
namespace {

struct SlotView {
    bool shown;
    std::string text;
};

// Hidden slots are included, so index i here is index i in runtimeItemList. A slot without a label
// reads "?", which makes a text comparison fail instead of dereferencing null.
std::vector<SlotView> Slots(const TargetSlots& slots) {
    std::vector<SlotView> out;
    for (ItemTarget* s : slots.runtimeItemList)
        out.push_back({s->node()->activeSelf(), s->m_text ? s->m_text->text : "?"});
    return out;
}

// The shown slots' rectangles in canvas units, left to right as laid out.
std::vector<Rect> ShownSlotRects(const TargetSlots& slots) {
    std::vector<Rect> out;
    for (ItemTarget* s : slots.runtimeItemList) {
        if (!s->node()->activeSelf()) continue;
        // LocalRect() is relative to the slot's own origin. Adding localPosition moves it into the
        // parent's space, where slots of one row can be compared. Scale and rotation are not taken
        // into account.
        Rect r = s->node()->rect()->LocalRect();
        const Vec3 p = s->node()->localPosition();
        r.x += p.x;
        r.y += p.y;
        out.push_back(r);
    }
    return out;
}

// "X" and the count of each target of a shipped level, in its row's order (the counts are tuned).
std::vector<std::string> CountTexts(int level) {
    std::vector<std::string> out;
    for (const auto& target :
         ExcelConfig::Instance().Config()->LevelData.at(static_cast<size_t>(level - 1)).SuccessCondition())
        out.push_back("X" + std::to_string(target.second));
    return out;
}

TEST(TargetSlots, OneSlotPerTargetInALevelOrderRowCentredWithoutOverlapInBothWindows) {
    test::GameHarness game;
    struct Case {
        int level;
        size_t shown;  // slots shown
    } cases[] = {
        {1, 1},
        {11, 2},  // two colour targets: the third copy stays hidden
        {12, 3},  // three targets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const std::vector<std::string> texts = CountTexts(c.level);  // the shown slots, in order
        ASSERT_EQ(texts.size(), c.shown);
        game.StartLevel(c.level);
        auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
        auto* intro = UIManager::Instance().GetWindow<Panel_GameStart>();
        ASSERT_TRUE(panel && intro);
        for (const TargetSlots* slots : {&panel->slots, &intro->slots}) {
            const auto views = Slots(*slots);
            ASSERT_EQ(views.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(views[i].shown, i < texts.size()) << "slot " << i;
                if (i < texts.size()) {
                    EXPECT_EQ(views[i].text, texts[i]);
                }
            }
            EXPECT_FALSE(slots->targetItem->node()->activeSelf()) << "the template stays hidden";
            const auto rects = ShownSlotRects(*slots);
            ASSERT_EQ(rects.size(), texts.size());
            for (size_t i = 1; i < rects.size(); ++i)
                EXPECT_GE(rects[i].x, rects[i - 1].x + rects[i - 1].w)
                    << "slot " << i << " overlaps its left neighbour";
            // centred: as much room on the left of the row as on its right
            const Rect row = slots->itemParent->rect()->LocalRect();
            const float left = rects.front().x - row.x,
                        right = row.x + row.w - (rects.back().x + rects.back().w);
            EXPECT_NEAR(left, right, 1.0f);
        }
    }
}

TEST(TargetSlots, TheCountSitsBelowThePictureNotOverIt) {
    test::GameHarness game;
    game.StartLevel(1);
    for (BaseWindow* w :
         std::initializer_list<BaseWindow*>{UIManager::Instance().GetWindow<Panel_Game>(),
                                            UIManager::Instance().GetWindow<Panel_GameStart>()}) {
        SCOPED_TRACE(w->TypeName());
        // The slots member belongs to the two panels and not to BaseWindow, so the type name picks
        // the cast. A window added to the list above needs its own branch, because whatever is not
        // "Panel_Game" is cast to Panel_GameStart.
        const TargetSlots& slots = w->TypeName() == std::string("Panel_Game")
                                       ? static_cast<Panel_Game*>(w)->slots
                                       : static_cast<Panel_GameStart*>(w)->slots;
        ItemTarget* slot = slots.runtimeItemList[0];
        // Moves a node's rectangle into its parent's space. The icon and the count can be compared
        // this way only while they share a parent.
        auto box = [](Node* n) {
            Rect r = n->rect()->LocalRect();
            r.x += n->localPosition().x;
            r.y += n->localPosition().y;
            return r;
        };
        const Rect icon = box(slot->sp->node()), text = box(slot->m_text->node());
        // Here y grows upwards, so the top of the text must not pass the bottom of the icon by
        // more than one unit. With the icon's bottom at 20, a text box from -15 with height 35
        // tops out at 20 and passes.
        EXPECT_LE(text.y + text.h, icon.y + 1) << "the count's box reaches into the picture";
    }
}

TEST(ItemFlight, ACopyOfTheItemFliesToItsSlotAndGoesWhileOneWithoutASlotFliesNone) {
    test::GameHarness game;
    game.StartLevel(1);  // one target: stars
    Engine& e = game.engine();
    GameResponse& events = GameResponse::Instance();
    auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
    ASSERT_TRUE(panel);

    NodeRef original(e.scene.CreateNode("star"));
    original->SetPosition({0, -3, 0});
    original->AddComponent<SpriteRenderer>()->sprite.SetAsset(game.board().Items().GetSprite(ItemType::Star));
    events.OnMoveItemToTargetPos.Raise(ItemType::Star, *original.get());
    // The board destroys its own node at once; the window flies its copy.
    original->Destroy();
    game.Step();
    NodeRef star(e.scene.Find("star(Clone)"));
    game.Wait(0.5);
    ASSERT_TRUE(star) << "still flying";
    // on its way into the top bar it is drawn over the window, not under it
    std::vector<DrawItem> list;
    e.scene.CollectDrawList(list);
    auto drawnAt = [&list](auto pred) {
        size_t at = list.size();
        for (size_t i = 0; i < list.size(); ++i)
            if (pred(list[i].node)) at = i;
        return at;
    };
    const size_t starAt = drawnAt([&](const Node* n) { return n == star.get(); });
    const size_t windowAt = drawnAt([&](const Node* n) { return n->IsChildOf(panel->node()); });
    ASSERT_LT(starAt, list.size());
    ASSERT_LT(windowAt, list.size());
    EXPECT_GT(starAt, windowAt);
    game.Wait(0.6);
    EXPECT_FALSE(star) << "destroyed when it reached its slot";

    // A magnet has no slot in this level: nothing flies.
    NodeRef magnet(e.scene.CreateNode("magnet"));
    events.OnMoveItemToTargetPos.Raise(ItemType::Magnet, *magnet.get());
    game.Step();
    EXPECT_FALSE(e.scene.Find("magnet(Clone)"));
}

TEST(CoinFlight, TheCounterCatchesUpWithThePaidCoinsAsEachLands) {
    test::GameHarness game;
    game.StartLevel(1);
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
    ASSERT_TRUE(panel && panel->m_iconText);
    const int before = record.coin;
    ASSERT_EQ(panel->m_iconText->text, std::to_string(before));
    int updates = 0;
    GameResponse::Instance().OnCoinUpdate.Add([&updates] { ++updates; });

    // The board pays the coins, then shows them flying.
    PlayerDataMgr::Instance().EarnCoins(5);
    GameResponse::Instance().OnMoveCoinToTargetPos.Raise(5, Vec3{0, 0, 0});
    EXPECT_EQ(record.coin, before + 5) << "the flight books nothing";
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before));
    // coin k lands at 0.1 k + 1 s
    game.Wait(1.05);
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before + 1));
    game.Wait(0.4);
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before + 5));
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(record.coin, before + 5) << "no coin is counted twice";
}

TEST(Hammer, TooFewCoinsOpenTheCoinWindowForTheHammerAndStartNoDrag) {
    test::GameHarness game;
    game.StartLevel(3);  // a level without a guide, which would ignore the prop buttons
    UIManager& ui = UIManager::Instance();
    auto* panel = ui.GetWindow<Panel_Game>();
    ASSERT_TRUE(panel && panel->hammerBtn && panel->hammerTrans);
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    record.coin = panel->hammerCoin - 1;
    const Camera* cam = game.engine().scene.InterfaceCamera();
    const Node* btn = panel->hammerBtn;
    const Vec2 at = cam->WorldToScreen(btn->TransformPoint(Vec3(btn->rect()->LocalRect().Center(), 0)));
    Input& input = game.engine().input;
    input.PushDown(at);
    game.Step();
    input.PushMove(at - Vec2{0, 300});
    game.Step();
    EXPECT_FALSE(panel->dragHammer);
    EXPECT_LT(panel->hammerTrans->position().x, -500) << "the hammer stays off screen";
    input.PushUp(at - Vec2{0, 300});
    game.Step();
    ASSERT_TRUE(ui.IsWindowShown<Panel_Coin>());
    auto* coin = ui.GetWindow<Panel_Coin>();
    EXPECT_EQ(coin->uifrom, "game");
    EXPECT_EQ(coin->needfrom, "prop2");
    EXPECT_EQ(record.coin, panel->hammerCoin - 1);
}

}  // namespace
}  // namespace qd
