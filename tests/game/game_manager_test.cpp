// The game flow: daily coins and the daily pop-up on calendar days, the two halves of a level's
// finish, the level intro's timing, camera adaptation, the coin-need labels and saves that fail.
#include "game/game_manager.h"

#include <gtest/gtest.h>

#include "context/game_response.h"
#include "context/game_tool.h"
#include "data/player_data_mgr.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/gameplay_fixture.h"
#include "gameplay/level_mgr.h"
#include "platform/headless/headless_audio.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/save_failed_notice/save_failed_notice.h"
#include "services/analytics_log.h"
#include "services/event_manager.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// Plays the game flow on a headless harness, with a fixed calendar clock for the daily rules and
// counted frames for everything timed. Tests set the player record or the manager's counters
// directly, trigger one step of the flow, then read the result from the record, the analytics log,
// the shown windows or the camera. Frames last 1/60 s, so delays are checked as frame counts.
std::string Unix(LocalTime t) { return std::to_string(GameTool::GetTargetTimeUnix(t)); }

TEST(DailyCoins, ClaimableOnceACalendarDayNotEvery24Hours) {
    test::GameHarness game;
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    GameManager& gm = GameManager::Instance();
    LocalClock& clock = LocalClock::Instance();
    record.claimCoinUnix = "0";
    EXPECT_TRUE(gm.IsCanClaimCoin()) << "never claimed";
    record.claimCoinUnix = Unix(LocalClock::At(2026, 12, 23, 23, 59));
    clock.SetFixed(LocalClock::At(2026, 12, 23, 23, 59, 59));
    EXPECT_FALSE(gm.IsCanClaimCoin());
    clock.SetFixed(LocalClock::At(2026, 12, 24, 0, 0, 0));
    EXPECT_TRUE(gm.IsCanClaimCoin()) << "a minute later, but the next day";
    record.claimCoinUnix = "not a number";
    EXPECT_TRUE(gm.IsCanClaimCoin()) << "an unreadable claim time counts as never";
}

TEST(DailyCoins, ThePopUpIsOfferedFromTheSecondCalendarDayAfterTheFirstStart) {
    test::GameHarness game;
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    GameManager& gm = GameManager::Instance();
    record.firstOpenUnix = Unix(LocalClock::At(2026, 12, 21, 23, 0));
    struct Case {
        LocalTime now;
        bool offered;
    } cases[] = {
        {LocalClock::At(2026, 12, 21, 23, 30), false},
        {LocalClock::At(2026, 12, 22, 8, 0), false},  // the first calendar day after
        {LocalClock::At(2026, 12, 23, 0, 1), true},   // the second, though only 25 hours later
        {LocalClock::At(2027, 1, 5, 12, 0), true},
    };
    for (auto& c : cases) {
        LocalClock::Instance().SetFixed(c.now);
        EXPECT_EQ(gm.IsShowPopDailyCoinWindow(), c.offered);
    }
}

TEST(LevelFinish, TheFirstHalfRunsWithinTheCallAndThePopUpAfterOneAndAHalfSeconds) {
    test::GameHarness game;
    game.StartLevel(1);
    GameManager& gm = GameManager::Instance();
    Player& record = PlayerDataMgr::Instance().UserDataForTests();
    gm.level.coinsEarned = 6;
    gm.level.coinsSpent = 2;
    record.m_levelFile = LevelFile{};
    AnalyticsLog::Instance().Clear();
    game.Wait(3);  // three seconds after the 1.7 s intro
    gm.OnGameFinish(true);
    EXPECT_FALSE(record.m_levelFile.has_value());
    EXPECT_FALSE(gm.IsRunningLevel());
    EXPECT_TRUE(game.board().GameFinished());
    EXPECT_EQ(record.passLevel, 1);
    EXPECT_EQ(gm.level.coinsEarned, 0);
    const auto& events = AnalyticsLog::Instance().events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].name, "s_stage_finish");
    EXPECT_EQ(events[0].params[1], (std::pair<std::string, EventValue>{"s_time", 4}));
    EXPECT_EQ(events[0].params[3], (std::pair<std::string, EventValue>{"s_get_gold", 6}));
    EXPECT_EQ(events[1].name, "fb_mobile_level_achieved");
    EXPECT_FALSE(UIManager::Instance().IsWindowShown<Panel_GameOverPopUp>());
    game.Step(89);
    EXPECT_FALSE(UIManager::Instance().IsWindowShown<Panel_GameOverPopUp>());
    game.Step(1);
    EXPECT_TRUE(UIManager::Instance().IsWindowShown<Panel_GameOverPopUp>());
    auto* audio = dynamic_cast<HeadlessAudio*>(game.h().platform().audio());
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->PlayedClips().back(), "GameOver");
}

TEST(LevelFinish, TheClearingThatWinsPaysIntoTheFinishedLevel) {
    // Four magnets linking two rows and two columns: any one cell clears all four lines and wins.
    test::Content content;
    const std::string open = ".........", pair = ".M.....M.";
    content.Level(1, {open, pair, open, open, open, open, open, pair, "##.###.##"}, "7,4");
    test::GameHarness game(content.Options());
    game.board().SetDebugTrays(true, {1, 1, 1, 1, 1, 1});
    game.StartLevel(1);
    AnalyticsLog::Instance().Clear();
    game.Place(0, 5, 5);
    game.Wait(0.6);
    ASSERT_TRUE(game.board().GameFinished());
    const SentEvent* finish = nullptr;
    for (auto& e : AnalyticsLog::Instance().events())
        if (e.name == "s_stage_finish") finish = &e;
    ASSERT_NE(finish, nullptr);
    const auto& gold = std::get<int>(finish->params[3].second);
    EXPECT_GT(gold, 0) << "the winning clearing's coins are in the stage-finish report";
    EXPECT_EQ(GameManager::Instance().level.coinsEarned, 0) << "and nothing leaks into the next level";
}

// The board shows the intro by its layout path, without knowing the screen.
static_assert(std::string_view(Board::kLevelIntroWindow) == Panel_GameStart::kResPath);

TEST(LevelIntro, ClosesAfterOnePointSevenSecondsAndRaisesItsEventsInOrder) {
    test::GameHarness game;
    std::vector<std::string> events;
    // Both handlers are added before the level starts and note the frame number, so that order and
    // timing can be checked from one list.
    GameResponse::Instance().OnItemTargetScaleAction.Add(
        [&] { events.push_back("scale@" + std::to_string(game.engine().clock.frameCount())); });
    GameResponse::Instance().OnGameStartActionFinished.Add(
        [&] { events.push_back("finished@" + std::to_string(game.engine().clock.frameCount())); });
    const uint64_t start = game.engine().clock.frameCount();
    GameManager::Instance().StartLevel(4);
    UIManager& ui = UIManager::Instance();
    auto* intro = ui.GetWindow<Panel_GameStart>();
    ASSERT_TRUE(ui.IsWindowShown<Panel_GameStart>());
    // The slots show the level's targets: level 4 needs ice.
    ASSERT_EQ(intro->slots.Dict().size(), LevelMgr::Instance().CurrentFixedTarget().size());
    // 99 frames is 1.65 s, just short of the end at 102; the 4 frames after it reach 103, which
    // covers the one frame of slack.
    game.Step(99);
    EXPECT_TRUE(ui.IsWindowShown<Panel_GameStart>());
    game.Step(4);
    EXPECT_FALSE(ui.IsWindowShown<Panel_GameStart>());
    // 0.5 s drop, 1 s pause, 0.2 s fade: the pulse at 90 frames, the end at 102 (one frame of
    // slack for the timer that starts in the frame the drop ends).
    ASSERT_EQ(events.size(), 2u);
    // rfind with position 0 can only match at the start, which makes it a prefix test.
    EXPECT_EQ(events[0].rfind("scale@", 0), 0u);
    // Skips the 6 characters of "scale@", and the next line the 9 of "finished@", leaving the
    // frame number to parse.
    const int scaleAt = std::stoi(events[0].substr(6)) - static_cast<int>(start);
    const int endAt = std::stoi(events[1].substr(9)) - static_cast<int>(start);
    EXPECT_NEAR(scaleAt, 90, 1);
    EXPECT_NEAR(endAt, 102, 1);
    // The fade has just taken the window out of sight, so its alpha must be put back or the next
    // intro would open invisible.
    EXPECT_FLOAT_EQ(intro->m_canvasGroup->alpha, 1.0f) << "ready for the next show";
    EXPECT_FLOAT_EQ(intro->BgAlphaObj()->color.a, 0.0f);
}

TEST(LevelIntro, ARestartDuringTheIntroRebuildsTheSlots) {
    test::GameHarness game;
    GameManager::Instance().StartLevel(3);
    auto* intro = UIManager::Instance().GetWindow<Panel_GameStart>();
    // Without a reference, auto makes a copy; a reference would follow the rebuild and the
    // comparison below would compare the map with itself.
    const auto first = intro->slots.Dict();
    // 20 of about 102 frames, so the intro is still open when the second level starts.
    game.Step(20);
    GameManager::Instance().StartLevel(4);  // shown already: the show is ignored, the slots are not
    EXPECT_NE(intro->slots.Dict(), first);
    EXPECT_EQ(intro->slots.Dict().size(), LevelMgr::Instance().CurrentFixedTarget().size());
}

TEST(ScreenAdapter, NarrowScreensWidenTheCameraWideOnesKeepIt) {
    // The camera must show at least 10.8 units across. At 1080x1920, 2 * 9.6 * 0.5625 = 10.8 fits
    // exactly. At 1080x2520 the aspect is about 0.4286, so the half-height grows to 10.8 / 0.8571
    // = 12.6. At 1536x2048 the width is 14.4 and the size stays 9.6.
    struct Case {
        int w, h;
        float ortho;
        bool effCamera;
    } cases[] = {{1080, 1920, 9.6f, false},
                 {1080, 2520, 10.8f / (1080.0f / 2520 * 2), true},
                 {1536, 2048, 9.6f, false}};
    for (auto& c : cases) {
        test::Harness h;
        // The size is set and a frame stepped before the scene is made, so that the scene meets
        // the new screen from the start.
        h.platform().screen = {c.w, c.h};
        h.Step();
        // The GameStart node goes before the scene's first frame, which leaves the direct call
        // below to do the adapting.
        h.engine().Instantiate("Scenes/Main")->Find("GameStart")->Destroy();
        h.Step();
        GameManager& gm = GameManager::Instance();
        gm.ScreenAdapter();
        Camera* main = h.scene().MainCamera();
        EXPECT_NEAR(main->orthographicSize, c.ortho, 1e-4) << c.w << "x" << c.h;
        // The effects camera exists only in the widened case and must then match the main one, or
        // effects would be drawn at another scale than the board.
        EXPECT_EQ(gm.effCamera != nullptr, c.effCamera);
        if (c.effCamera) {
            EXPECT_FLOAT_EQ(gm.effCamera->orthographicSize, main->orthographicSize);
        }
        EXPECT_NEAR(gm.finalCameraHeight, 2 * main->orthographicSize, 1e-4);
        ASSERT_NE(gm.bg, nullptr);
        // The background is 10.8 units wide at scale 1, so it is stretched by the ratio: 1 on the
        // two narrower screens, 14.4 / 10.8 = 1.33 on the widest.
        EXPECT_NEAR(gm.bg->localScale().x, gm.finalCameraWidth / 10.8f, 1e-4);
    }
}

TEST(GameManager, CoinNeedLabels) {
    EXPECT_EQ(GameManager::ParseAdNeedType(AdNeedType::gold), "prop1");
    // The numbering does not follow the names: prop_c is 3 and prop_h is 2.
    EXPECT_EQ(GameManager::ParseAdNeedType(AdNeedType::prop_c), "prop3");
    EXPECT_EQ(GameManager::ParseAdNeedType(AdNeedType::prop_h), "prop2");
    EXPECT_EQ(GameManager::ParseAdNeedType(AdNeedType::resurrection), "prop4");
    EXPECT_EQ(GameManager::ParseAdNeedType(AdNeedType::resurrection_gold), "prop5");
    // A value without a label of its own falls back to the one for gold.
    EXPECT_EQ(GameManager::ParseAdNeedType(static_cast<AdNeedType>(42)), "prop1");
}

TEST(GameManager, IsTheContextsGameFlowUntilItGoesAndTakesItsPauseAndQuitHooksAlong) {
    test::GameHarness game;
    Engine& e = game.engine();
    GameManager& gm = GameManager::Instance();
    EXPECT_EQ(GameFlow(), static_cast<IGameFlow*>(&gm));
    // Other subscribers may be present, so the test compares sizes before and after instead of
    // expecting an empty list.
    const size_t pauses = e.onApplicationPause.size();
    const size_t quits = e.onApplicationQuit.size();
    ASSERT_GE(pauses, 1u);
    ASSERT_GE(quits, 1u);
    // gm refers to the destroyed component once the next step has run, and must not be used after
    // it.
    gm.node()->Destroy();
    game.Step();
    EXPECT_EQ(GameFlow(), nullptr);
    EXPECT_EQ(e.onApplicationPause.size(), pauses - 1);
    EXPECT_EQ(e.onApplicationQuit.size(), quits - 1);
    game.h().loop().Pause();  // nothing may reach the destroyed manager
    game.h().loop().Quit();
}

TEST(SaveFailure, ANoticeNamesTheFolderTheQuitFailsAndTheNextPauseTriesAgain) {
    test::TempDir dir;
    // Even root cannot make a folder under a file.
    const auto blocker = dir.Write("blocker", "");
    const auto data = blocker / "data";
    test::GameHarness game({.dataDir = data});
    HeadlessPlatform& device = game.h().platform();
    PlayerDataMgr::Instance().UserDataForTests().coin = 321;
    device.QueuePause();
    game.Step();
    device.QueueResume();
    game.Step();
    EXPECT_TRUE(GameManager::Instance().LastSaveFailed());
    EXPECT_EQ(game.h().loop().ExitStatus(), 1);
    ASSERT_TRUE(SaveFailedNotice::IsShown());
    const Node* message = game.h().scene().Find("SaveFailedNotice/Band/Message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetComponent<Text>()->text,
              "Your progress could not be saved in this folder:\n" + data.string());

    std::filesystem::remove(blocker);
    device.QueuePause();
    game.Step();
    EXPECT_FALSE(GameManager::Instance().LastSaveFailed());
    EXPECT_FALSE(SaveFailedNotice::IsShown());
    EXPECT_EQ(game.h().loop().ExitStatus(), 0);
    KeyValueStore saved(data / "prefs.json");
    ASSERT_TRUE(saved.Load());
    EXPECT_NE(saved.GetString(PlayerDataMgr::kPlayerDataKey).find("\"coin\":321"), std::string::npos);
}

// The "s_stage" a video event of the running level carries, and the one off a level.
std::string VideoStageSent() {
    EventManager::VideoClick("gold");
    const auto& sent = AnalyticsLog::Instance().events();
    for (auto& [key, value] : sent.back().params)
        if (key == "s_stage")
            if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return "?";
}

TEST(LevelSession, LeavingForTheStartScreenEndsTheLevelForAnalytics) {
    test::GameHarness game;
    game.StartLevel(3);
    GameManager& gm = GameManager::Instance();
    EXPECT_TRUE(gm.IsRunningLevel());
    EXPECT_EQ(VideoStageSent(), "3");
    gm.BackHome();
    EXPECT_FALSE(gm.IsRunningLevel());
    EXPECT_FALSE(gm.ArePropsAllowed());
    EXPECT_EQ(VideoStageSent(), "0") << "a video from the start screen's coin window";
    AnalyticsLog::Instance().Clear();
    gm.OnApplicationPause(true);
    for (auto& e : AnalyticsLog::Instance().events())
        EXPECT_NE(e.name, "s_game_finish") << "the start screen's time is no level's";
}

}  // namespace
}  // namespace qd
