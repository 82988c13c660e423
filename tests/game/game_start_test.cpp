// The start-up sequence on the shipped assets, and a first start with no record.
#include "game/game_start.h"

#include <gtest/gtest.h>

#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/shape.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_start/panel_start.h"
#include "support/game_harness.h"

namespace qd {
namespace {

TEST(GameStart, RunsEveryStepInOrderAndShowsTheStartScreen) {
    test::GameHarness game;
    ASSERT_TRUE(game.start()->Finished()) << "stopped at " << game.start()->FailedStep();
    const std::vector<std::string> want = {"log filter, touch, frame rate",
                                           "tables",
                                           "language",
                                           "player record",
                                           "level manager",
                                           "level files",
                                           "shape files",
                                           "effects, tutorial, game manager",
                                           "advert services",
                                           "frame",
                                           "skins",
                                           "board",
                                           "frame",
                                           "start screen",
                                           "board shown",
                                           "skin",
                                           "frame",
                                           "windows"};
    EXPECT_EQ(game.start()->CompletedSteps(), want);
    EXPECT_TRUE(UIManager::Instance().IsWindowShown<Panel_Start>());
    EXPECT_FALSE(UIManager::Instance().IsWindowShown<Panel_Game>());
    ASSERT_NE(Board::instance(), nullptr);
    EXPECT_TRUE(game.board().node()->ActiveInHierarchy());
    EXPECT_EQ(game.board().node()->parent()->name, "GameStart");
}

// The start screen's frame goes out before the windows it does not show are made; a window opened
// in between is made on demand, and the pre-load keeps that one.
TEST(GameStart, TheOtherWindowsAreMadeAfterTheStartScreensFrame) {
    test::TempDir data;
    test::Harness h({.dataDir = data.path()});
    Node* scene = h.engine().Instantiate("Scenes/Main");
    ASSERT_NE(scene, nullptr);
    auto* start = scene->Find("GameStart")->GetComponent<GameStart>();
    for (int i = 0; i < 600 && !start->StartScreenShown() && !start->Failed(); ++i) h.Step();
    ASSERT_TRUE(start->StartScreenShown());
    EXPECT_FALSE(start->Finished());
    UIManager& ui = UIManager::Instance();
    EXPECT_TRUE(ui.IsWindowShown<Panel_Start>());
    ASSERT_NE(Board::instance(), nullptr);
    EXPECT_TRUE(Board::instance()->node()->ActiveInHierarchy());
    EXPECT_EQ(ui.GetWindow<Panel_Setting>(), nullptr);
    Panel_Coin* coin = ui.ShowWindow<Panel_Coin>();
    ASSERT_NE(coin, nullptr);
    h.Step();
    ASSERT_TRUE(start->Finished());
    EXPECT_EQ(ui.GetWindow<Panel_Coin>(), coin);
    EXPECT_TRUE(ui.IsWindowShown<Panel_Coin>());
    ASSERT_NE(ui.GetWindow<Panel_Setting>(), nullptr);
    EXPECT_FALSE(ui.IsWindowShown<Panel_Setting>());
}

// The start-up keeps only errors while its game runs; whoever ran before and after it (the next
// test in the same process, a tool) gets its own log level back.
TEST(GameStart, TheErrorOnlyLogFilterEndsWithItsGame) {
    const auto outer = log::Get().level();
    // Debug differs from the error level the start-up sets, so the last check can tell a restored
    // level from one left behind.
    log::SetLevel(spdlog::level::debug);
    {
        // The harness lives in this inner block because its destruction has to happen before the
        // level is read again.
        test::GameHarness game;
        ASSERT_TRUE(game.start()->Finished());
        EXPECT_EQ(log::Get().level(), spdlog::level::err);
    }
    EXPECT_EQ(log::Get().level(), spdlog::level::debug);
    log::SetLevel(outer);
}

TEST(GameStart, AFirstStartGivesTheStartingCoinsAndUnlocksOnlyLevelOne) {
    test::GameHarness game;
    ASSERT_TRUE(game.start()->Finished());
    const Player& record = PlayerDataMgr::Instance().UserDataForTests();
    EXPECT_EQ(record.coin, ExcelConfig::Instance().Config()->GetGoldData().Gold_Default);
    EXPECT_EQ(record.levelID, 1);
    GameManager& gm = GameManager::Instance();
    EXPECT_TRUE(gm.IsLevelUnLock(1));
    EXPECT_FALSE(gm.IsLevelUnLock(2));
    EXPECT_TRUE(gm.IsPlayingLevel(1));
}

TEST(GameStart, AFailingStepStopsTheSequenceThereAndShowsAPlainMessage) {
    test::TempDir assets;
    // Everything but the board: the start-up gets as far as loading it.
    std::filesystem::copy(QUADRILLE_SOURCE_ASSETS, assets.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.path() / "GamePrefabs/Grid_Grid.json");
    test::GameHarness game({.assets = assets.path()});
    EXPECT_TRUE(game.start()->Failed());
    EXPECT_EQ(game.start()->FailedStep(), "board");
    // "skins" stands directly before "board" in the full sequence, so nothing from the failing
    // step onwards was recorded as done.
    EXPECT_EQ(game.start()->CompletedSteps().back(), "skins");
    // The left side is tested first, so a start-up that stopped before there was a window manager
    // also counts as showing no start screen.
    EXPECT_FALSE(UIManager::InstanceNotAutoCreate() && UIManager::Instance().IsWindowShown<Panel_Start>());
    Node* message = game.h().scene().Find("StartFailure/Message");
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->GetComponent<Text>()->text.find("could not start"), std::string::npos);
}

TEST(GameStart, DeveloperSettingsFillTheTraysFromTheirList) {
    test::TempDir assets;
    std::filesystem::copy(QUADRILLE_SOURCE_ASSETS, assets.path(), std::filesystem::copy_options::recursive);
    assets.Write("settings.json", R"({"debug": true, "debugShapeIDs": "5,1,5,1,1,1"})");
    test::GameHarness game({.assets = assets.path()});
    ASSERT_TRUE(game.start()->Finished());
    game.StartLevel(1);
    std::vector<std::string> tray;
    for (int slot = 0; slot < 3; ++slot) tray.push_back(game.TrayShape(slot)->m_shapeFile->levelID);
    // The six listed shapes are used from the front: 5, 1, 5 fill slots 0 to 2, and 1, 1, 1 stay
    // in the list for later.
    EXPECT_EQ(tray, (std::vector<std::string>{"5", "1", "5"}));
    EXPECT_EQ(game.board().DebugShapeIDs(), (std::vector<int>{1, 1, 1}));
}

}  // namespace
}  // namespace qd
