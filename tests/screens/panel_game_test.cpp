// The in-game screen and the level intro, headless on the shipped layouts: target slots in a row,
// item and coin flights, the coin counter.
#include "screens/panel_game/panel_game.h"

#include <gtest/gtest.h>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/level_mgr.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "support/game_harness.h"

namespace qd {
namespace {

struct SlotView {
    bool shown;
    std::string text;
};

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
        Rect r = s->node()->rect()->LocalRect();
        const Vec3 p = s->node()->localPosition();
        r.x += p.x;
        r.y += p.y;
        out.push_back(r);
    }
    return out;
}

TEST(TargetSlots, OneSlotPerTargetInALevelOrderRowCentredWithoutOverlapInBothWindows) {
    test::GameHarness game;
    struct Case {
        int level;
        std::vector<std::string> texts;  // the shown slots, in order
    } cases[] = {
        {1, {"X3"}},
        {11, {"X3", "X2"}},        // two colour targets: the third copy stays hidden
        {12, {"X2", "X2", "X2"}},  // three targets
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        game.StartLevel(c.level);
        auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
        auto* intro = UIManager::Instance().GetWindow<Panel_GameStart>();
        ASSERT_TRUE(panel && intro);
        for (const TargetSlots* slots : {&panel->slots, &intro->slots}) {
            const auto views = Slots(*slots);
            ASSERT_EQ(views.size(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(views[i].shown, i < c.texts.size()) << "slot " << i;
                if (i < c.texts.size()) {
                    EXPECT_EQ(views[i].text, c.texts[i]);
                }
            }
            EXPECT_FALSE(slots->targetItem->node()->activeSelf()) << "the template stays hidden";
            const auto rects = ShownSlotRects(*slots);
            ASSERT_EQ(rects.size(), c.texts.size());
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
        const TargetSlots& slots = w->TypeName() == std::string("Panel_Game")
                                       ? static_cast<Panel_Game*>(w)->slots
                                       : static_cast<Panel_GameStart*>(w)->slots;
        ItemTarget* slot = slots.runtimeItemList[0];
        auto box = [](Node* n) {
            Rect r = n->rect()->LocalRect();
            r.x += n->localPosition().x;
            r.y += n->localPosition().y;
            return r;
        };
        const Rect icon = box(slot->sp->node()), text = box(slot->m_text->node());
        EXPECT_LE(text.y + text.h, icon.y + 1) << "the count's box reaches into the picture";
    }
}

TEST(ItemFlight, AnItemFliesToItsSlotAndGoesWhileOneWithoutASlotGoesAtOnce) {
    test::GameHarness game;
    game.StartLevel(1);  // one target: stars
    Engine& e = game.engine();
    GameResponse& events = GameResponse::Instance();
    auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
    ASSERT_TRUE(panel);

    NodeRef star(e.scene.CreateNode("star"));
    star->SetPosition({0, -3, 0});
    events.OnMoveItemToTargetPos.Raise(ItemType::Star, star.get());
    game.Wait(0.5);
    ASSERT_TRUE(star) << "still flying";
    game.Wait(0.6);
    EXPECT_FALSE(star) << "destroyed when it reached its slot";

    // A magnet has no slot in this level: it must not stay drawn where the board left it.
    NodeRef magnet(e.scene.CreateNode("magnet"));
    events.OnMoveItemToTargetPos.Raise(ItemType::Magnet, magnet.get());
    game.Step();
    EXPECT_FALSE(magnet);
}

TEST(CoinFlight, TheRecordGainsTheRewardAtOnceAndTheCounterAsEachCoinLands) {
    test::GameHarness game;
    game.StartLevel(1);
    Player& record = PlayerDataMgr::Instance().UserData();
    auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
    ASSERT_TRUE(panel && panel->m_iconText);
    const int before = record.coin;
    ASSERT_EQ(panel->m_iconText->text, std::to_string(before));
    int updates = 0;
    GameResponse::Instance().OnCoinUpdate.Add([&updates] { ++updates; });

    GameResponse::Instance().OnMoveCoinToTargetPos.Raise(5, Vec3{0, 0, 0});
    EXPECT_EQ(record.coin, before + 5) << "stored at the start of the flight";
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before));
    // coin k lands at 0.1 k + 1 s
    game.Wait(1.05);
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before + 1));
    game.Wait(0.4);
    EXPECT_EQ(panel->m_iconText->text, std::to_string(before + 5));
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(record.coin, before + 5) << "no coin is counted twice";
}

}  // namespace
}  // namespace qd
