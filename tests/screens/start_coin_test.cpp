// The start screen's daily gift over calendar days, the coin window's video offer when no video
// is ready, and what the back key does in each window.
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "context/game_tool.h"
#include "context/local_clock.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "screens/back_key.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_pop_up/panel_pop_up.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_start/panel_start.h"
#include "services/analytics_log.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// The player record keeps its times as decimal strings, so expected values are put into the same
// form.
std::string Unix(LocalTime t) { return std::to_string(GameTool::GetTargetTimeUnix(t)); }

Button* ButtonAt(BaseWindow* w, const char* path) {
    Node* n = w->node()->Find(path);
    return n ? n->GetComponent<Button>() : nullptr;
}

// The value of an event's parameter, or "" when the event or parameter is missing.
std::string LastParam(const std::string& event, const std::string& key) {
    const auto& sent = AnalyticsLog::Instance().events();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
        if (it->name != event) continue;
        for (const auto& [k, v] : it->params)
            if (k == key && std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
        return "";
    }
    return "";
}

class ScreensTest : public ::testing::Test {
protected:
    // The clock is a singleton, so a time fixed by one test would still hold in the next. This
    // body runs before the harness member is destroyed.
    ~ScreensTest() override { LocalClock::Instance().ClearFixed(); }
    // The start screen shown afresh, as after a level.
    void ReshowStart() {
        // The coin window is closed first, so that finding it shown afterwards can only mean that
        // the start screen has opened it again.
        ui().HideWindow<Panel_Coin>();
        ui().HideWindow<Panel_Start>();
        ui().ShowWindow<Panel_Start>();
    }
    UIManager& ui() { return UIManager::Instance(); }
    test::GameHarness game;
};

TEST_F(ScreensTest, DailyGiftIsOfferedOnceACalendarDayFromTheSecondDayOn) {
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    LocalClock& clock = LocalClock::Instance();
    record.firstOpenUnix = Unix(LocalClock::At(2026, 12, 21, 12, 0));
    record.claimCoinUnix = "0";
    record.coin = 100;

    clock.SetFixed(LocalClock::At(2026, 12, 22, 23, 0));
    ReshowStart();
    EXPECT_FALSE(ui().IsWindowShown<Panel_Coin>()) << "first open only yesterday";

    clock.SetFixed(LocalClock::At(2026, 12, 23, 23, 59));
    ReshowStart();
    auto* coin = ui().GetWindow<Panel_Coin>();
    ASSERT_TRUE(ui().IsWindowShown<Panel_Coin>()) << "first open two calendar days ago, never claimed";
    EXPECT_EQ(coin->uifrom, "daily");
    EXPECT_EQ(coin->needfrom, "prop1");
    Button* claim = ButtonAt(coin, "BG/ItemFree/CoinClaimBtn");
    ASSERT_NE(claim, nullptr);
    EXPECT_TRUE(claim->IsInteractable());
    claim->Click();
    EXPECT_EQ(record.coin, 160);
    EXPECT_EQ(record.claimCoinUnix, Unix(LocalClock::At(2026, 12, 23, 23, 59)));
    EXPECT_FALSE(claim->IsInteractable());
    EXPECT_EQ(LastParam("s_gold_get", "s_position"), "daily");
    claim->Click();
    EXPECT_EQ(record.coin, 160) << "one gift a day";

    clock.SetFixed(LocalClock::At(2026, 12, 23, 23, 59, 59));
    ReshowStart();
    EXPECT_FALSE(ui().IsWindowShown<Panel_Coin>()) << "claimed today";

    clock.SetFixed(LocalClock::At(2026, 12, 24, 0, 1));
    ReshowStart();
    ASSERT_TRUE(ui().IsWindowShown<Panel_Coin>()) << "two minutes later, but the next day";
    EXPECT_TRUE(claim->IsInteractable());
}

TEST_F(ScreensTest, AGiftTooSmallToFlyStillShowsOnTheBalance) {
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    record.claimCoinUnix = "0";
    record.coin = 10;
    CoinWindowTip::ShowTip(UiPosition::home, AdNeedType::gold);
    auto* coin = ui().GetWindow<Panel_Coin>();
    ASSERT_NE(coin->CoinText, nullptr);
    coin->claimCoin = 5;  // fewer than ten: no coin flies
    ButtonAt(coin, "BG/ItemFree/CoinClaimBtn")->Click();
    EXPECT_EQ(record.coin, 15);
    EXPECT_EQ(coin->CoinText->text, "15");
}

// Once the gift is taken the window says when the next one comes, in the player's language, and
// counts down while it is shown; when the next day begins the claim is back.
TEST_F(ScreensTest, AfterTheGiftTheWindowSaysWhenTheNextComes) {
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    record.claimCoinUnix = "0";
    LocalClock& clock = LocalClock::Instance();
    clock.SetFixed(LocalClock::At(2026, 3, 10, 18, 48));
    CoinWindowTip::ShowTip(UiPosition::home, AdNeedType::gold);
    auto* coin = ui().GetWindow<Panel_Coin>();
    ASSERT_NE(coin->NextGift, nullptr);
    Node* claim = coin->node()->Find("BG/ItemFree/CoinClaimBtn");
    EXPECT_TRUE(claim->activeSelf());
    EXPECT_FALSE(coin->NextGift->node()->activeSelf());
    claim->GetComponent<Button>()->Click();
    EXPECT_FALSE(claim->activeSelf()) << "no grey Claim left";
    EXPECT_TRUE(coin->NextGift->node()->activeSelf());
    LocalizationMgr& texts = LocalizationMgr::Instance();
    const std::pair<LanguageName, const char*> waits[] = {
        {LanguageName::c_english, "Next gift in\n5 h 12 min"},
        {LanguageName::c_chs, "下一份礼物\n5小时12分钟后"},
        {LanguageName::c_portuguese, "Próximo presente em\n5 h 12 min"},
        {LanguageName::c_russian, "Новый подарок через\n5 ч 12 мин"},
    };
    for (auto [language, wait] : waits) {
        texts.SetLanguage(language);
        game.Step();
        EXPECT_EQ(coin->NextGift->text, wait) << LanguageNameText(language);
    }
    texts.SetLanguage(LanguageName::c_english);
    // minutes rounded up; under an hour the minutes alone
    for (auto [minute, second, wait] :
         {std::tuple{1, 0, "Next gift in\n59 min"}, std::tuple{59, 30, "Next gift in\n1 min"}}) {
        clock.SetFixed(LocalClock::At(2026, 3, 10, 23, minute, second));
        game.Step();
        EXPECT_EQ(coin->NextGift->text, wait);
    }
    clock.SetFixed(LocalClock::At(2026, 3, 11, 0, 0, 0));
    game.Step();
    EXPECT_TRUE(claim->activeSelf()) << "a new day, a new gift";
    EXPECT_TRUE(claim->GetComponent<Button>()->IsInteractable());
    EXPECT_FALSE(coin->NextGift->node()->activeSelf());
}

TEST_F(ScreensTest, VideoCoinsWithNoVideoReadyOpenTheTipAndSayWhy) {
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    record.coin = 5;
    CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::prop_h);
    auto* coin = ui().GetWindow<Panel_Coin>();
    ASSERT_TRUE(ui().IsWindowShown<Panel_Coin>());
    Button* video = ButtonAt(coin, "BG/ItemVideo/CoinFreeBtn");
    ASSERT_NE(video, nullptr);
    AnalyticsLog::Instance().Clear();
    video->Click();
    EXPECT_EQ(AnalyticsLog::Instance().Names(),
              (std::vector<std::string>{"s_video_click", "s_video_notready"}));
    EXPECT_EQ(LastParam("s_video_click", "s_type"), "prop2");
    EXPECT_EQ(LastParam("s_video_notready", "s_type"), "prop2");
    EXPECT_TRUE(ui().IsWindowShown<Panel_PopUp>());
    EXPECT_EQ(record.coin, 5);

    // a later opening without a reason keeps the last one
    ui().HideWindow<Panel_PopUp>();
    ui().HideWindow<Panel_Coin>();
    ui().ShowWindow<Panel_Coin>();
    video->Click();
    EXPECT_EQ(LastParam("s_video_notready", "s_type"), "prop2");
}

// New buttons are active and can be pressed, and the test switches that off where it needs to. The
// name is what the back key search goes by.
Node* AddButton(Node* parent, const char* name) {
    Node* n = parent->AddChild(name);
    n->AddComponent<RectTransform>();
    n->AddComponent<Image>();
    n->AddComponent<Button>();
    return n;
}

TEST_F(ScreensTest, TheBackKeyTakesTheTopWindowsWayOut) {
    auto* start = ui().GetWindow<Panel_Start>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(FindBackKeyButton(*start), nullptr) << "the start screen has no way out";

    // a hidden close button and one that cannot be pressed are passed over
    Node* row = start->node()->AddChild("Row");
    row->AddComponent<RectTransform>();
    AddButton(row, "CloseBtn")->SetActive(false);
    AddButton(row, "CloseBtn_Continue")->GetComponent<Button>()->interactable = false;
    // This one is active, can be pressed and comes before the right button, yet must be passed
    // over: beginning with "CloseBtn" is not enough for a match.
    AddButton(row, "CloseBtnX");
    Node* fail = AddButton(row, "CloseBtn_Fail");
    EXPECT_EQ(FindBackKeyButton(*start), fail);

    // in a level with no pop-up the back key reaches the in-game screen's pause button
    ui().HideWindow<Panel_Start>();
    auto* gameWindow = ui().ShowWindow<Panel_Game>();
    ASSERT_NE(gameWindow, nullptr);
    Node* pause = gameWindow->node()->Find("TopBar/PauseBtn");
    if (!pause) pause = gameWindow->node()->Find("PauseBtn");
    ASSERT_NE(pause, nullptr) << "the in-game screen has a pause button";
    int paused = 0;
    // The listener is added before the key is sent and counts the presses that arrive at the
    // button.
    pause->GetComponent<Button>()->AddListener([&] { ++paused; });
    game.engine().input.PushBack();
    game.Step();
    EXPECT_EQ(paused, 1);

    // a pop-up above it takes the key instead: the coin window closes
    CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::gold);
    game.engine().input.PushBack();
    game.Step();
    EXPECT_FALSE(ui().IsWindowShown<Panel_Coin>());
    // The count is unchanged: one press of the key acts on the top window and does not go on to
    // the one beneath.
    EXPECT_EQ(paused, 1);
}

}  // namespace
}  // namespace qd
