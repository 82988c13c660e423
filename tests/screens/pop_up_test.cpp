// The game-over pop-up's items on the real game: what the failure item shows of the level's
// targets, and a success without a reward still moving on.
#include "screens/panel_pop_up/pop_up_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/excel_config.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// GetWindow alone does not tell whether the window is on screen, so a hidden pop-up is reported as
// null here.
Panel_GameOverPopUp* ShownGameOver() {
    UIManager& ui = UIManager::Instance();
    return ui.IsWindowShown<Panel_GameOverPopUp>() ? ui.GetWindow<Panel_GameOverPopUp>() : nullptr;
}

// Keeps what follows the last slash, so "Sprites/Items/Skin1/Star" gives "Star" and the
// expectation does not depend on the skin. Without a slash, rfind gives npos, npos + 1 wraps to 0
// and the whole path is returned. A missing icon, image or sprite gives "".
std::string SpriteName(Node* icon) {
    const Image* img = icon ? icon->GetComponent<Image>() : nullptr;
    if (!img || !img->sprite.get()) return "";
    const std::string& path = img->sprite.get()->path;
    return path.substr(path.rfind('/') + 1);
}

struct FailCase {
    int level;
    const char* sprite1;
    const char* sprite2;  // null: the second slot stays hidden
};

// "X" and the count of a shipped level's target `i` in its row's order (the counts are tuned).
std::string CountText(int level, size_t i) {
    return "X" + std::to_string(ExcelConfig::Instance()
                                    .Config()
                                    ->LevelData.at(static_cast<size_t>(level - 1))
                                    .SuccessCondition()
                                    .at(i)
                                    .second);
}

// Each FailCase runs as a test of its own with a fresh harness, so one level's outcome cannot
// carry over into the next.
class FailTipTargets : public ::testing::TestWithParam<FailCase> {};

TEST_P(FailTipTargets, ShowTheFirstTwoTargetsInTheLevelsOrder) {
    const FailCase& c = GetParam();
    test::GameHarness game;
    game.StartLevel(c.level);
    GameManager::Instance().OnGameFinish(false);
    game.Wait(1.6);
    Panel_GameOverPopUp* window = ShownGameOver();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->currentTipType, CommonTipType::OutOfMoveTip);
    GameOverTipMgr::ShowTip(CommonTipType::FailTip);  // as "CloseBtn_Continue" does
    EXPECT_EQ(window->currentTipType, CommonTipType::FailTip);
    Node* root = window->node();
    EXPECT_TRUE(root->Find("FailTip")->activeSelf());
    // the offer stays under the failure item until the window hides
    EXPECT_TRUE(root->Find("OutOfMoveTip")->activeSelf());

    Node* item1 = root->Find("FailTip/Plate/Targets/Item1");
    Node* item2 = root->Find("FailTip/Plate/Targets/Item2");
    ASSERT_TRUE(item1 && item2);
    EXPECT_TRUE(item1->activeSelf());
    EXPECT_EQ(SpriteName(item1->Find("Icon")), c.sprite1);
    EXPECT_EQ(item1->Find("Text")->GetComponent<Text>()->text, CountText(c.level, 0));
    EXPECT_EQ(item2->activeSelf(), c.sprite2 != nullptr);
    if (c.sprite2) {
        EXPECT_EQ(SpriteName(item2->Find("Icon")), c.sprite2);
        EXPECT_EQ(item2->Find("Text")->GetComponent<Text>()->text, CountText(c.level, 1));
    }
    const std::string label =
        root->Find("FailTip/Plate/LevelText")->GetComponent<LocalizationText>()->GetText();
    EXPECT_TRUE(label.ends_with(" " + std::to_string(c.level))) << label;

    UIManager::Instance().HideWindow<Panel_GameOverPopUp>();
    EXPECT_FALSE(root->Find("OutOfMoveTip")->activeSelf());
    EXPECT_FALSE(root->Find("FailTip")->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Levels, FailTipTargets,
                         ::testing::Values(FailCase{12, "Star", "Magnet"},  // three targets
                                           FailCase{1, "Star", nullptr}));

// A flight of no coins never lands, so a level without a reward must not wait for one.
TEST(SuccessTip, WithoutARewardTheNextLevelStartsAtOnce) {
    test::GameHarness game;
    game.StartLevel(2);
    GameManager::Instance().OnGameFinish(true);
    game.Wait(1.6);
    Panel_GameOverPopUp* window = ShownGameOver();
    ASSERT_NE(window, nullptr);
    auto* success = window->node()->Find("SuccessTip")->GetComponent<SuccessTipItem>();
    ASSERT_NE(success, nullptr);
    success->m_rewardCoin = 0;
    const int coins = PlayerDataMgr::Instance().UserDataForTests().coin;
    window->node()->Find("SuccessTip/Plate/NextBtn")->GetComponent<Button>()->Click();
    game.Step(2);
    EXPECT_EQ(ShownGameOver(), nullptr);
    EXPECT_EQ(game.board().CurrentLevelID(), 3);
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().coin, coins);
}

TEST(SuccessTip, TheRewardCoinsFlyOverThePopUp) {
    test::GameHarness game;
    game.StartLevel(2);
    GameManager::Instance().OnGameFinish(true);
    game.Wait(2.7);  // the wait before the pop-up, then its slide
    Panel_GameOverPopUp* window = ShownGameOver();
    ASSERT_NE(window, nullptr);
    window->node()->Find("SuccessTip/Plate/NextBtn")->GetComponent<Button>()->Click();
    game.Wait(0.5);
    std::vector<DrawItem> list;
    game.engine().scene.CollectDrawList(list);
    // The start values make a missing match visible: with no coin drawn, firstCoin stays at
    // list.size() and would pass the last check by itself, which is why the number of coins and
    // lastOfWindow are checked too.
    size_t lastOfWindow = 0, firstCoin = list.size(), coins = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].node->IsChildOf(window->node())) lastOfWindow = i;
        if (list[i].node->name.starts_with("CoinItem")) {
            firstCoin = std::min(firstCoin, i);
            ++coins;
        }
    }
    EXPECT_GE(coins, 5u) << "a coin leaves every 0.1 s";
    EXPECT_GT(lastOfWindow, 0u);
    // The lowest coin is compared with the topmost part of the window, so passing means that all
    // the coins are drawn above all of the window. A coin parented inside the window would fail,
    // as it would count for lastOfWindow too.
    EXPECT_GT(firstCoin, lastOfWindow) << "a coin is drawn under the pop-up";
}

TEST(SuccessTip, TheVictoryConfettiFallsOverThePopUpsDim) {
    test::GameHarness game;
    game.StartLevel(2);
    GameManager::Instance().OnGameFinish(true);
    game.Wait(1.8);
    Panel_GameOverPopUp* window = ShownGameOver();
    ASSERT_NE(window, nullptr);
    std::vector<DrawItem> list;
    game.engine().scene.CollectDrawList(list);
    size_t lastOfWindow = 0, firstConfetti = list.size(), confetti = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].node->IsChildOf(window->node())) lastOfWindow = i;
        if (list[i].node->name.starts_with("victory")) {
            firstConfetti = std::min(firstConfetti, i);
            ++confetti;
        }
    }
    EXPECT_GT(confetti, 0u);
    EXPECT_GT(firstConfetti, lastOfWindow) << "confetti is drawn under the pop-up";
}

// A level resumed from its saved board: its stars count the placements made before the pause,
// and the pop-up lights that many.
TEST(SuccessTip, AResumedLevelsStarsCountEveryPlacementAndThePopUpShowsThem) {
    for (const auto& [overPar, stars] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{100, 1}}) {
        SCOPED_TRACE(std::to_string(overPar) + " placements over the par");
        test::GameHarness game;
        const int par = LevelMgr::Instance().ParOf(3);
        ASSERT_GT(par, 0);
        // Level 3 (the first without a guide) as its file lays it, saved with that many placements.
        game.StartLevel(3);
        GameManager::Instance().BackHome();
        Player& record = PlayerDataMgr::Instance().UserDataForTests();
        ASSERT_TRUE(record.m_levelFile) << "leaving a running level saves its board";
        record.m_levelPlacements = par + overPar;
        game.StartLevel(3);
        EXPECT_EQ(game.board().Placements(), par + overPar);
        GameManager::Instance().OnGameFinish(true);
        game.Wait(1.8);
        Panel_GameOverPopUp* window = ShownGameOver();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GameManager::Instance().LastStars(), stars);
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(SpriteName(window->node()->Find("SuccessTip/Plate/Star" + std::to_string(i))),
                      i <= stars ? "IconStar" : "IconStarEmpty")
                << "star " << i;
    }
}

}  // namespace
}  // namespace qd
