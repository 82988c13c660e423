// The whole game in an offscreen SDL window that loses the focus mid-level: the level and the
// progress are saved as on a phone going to the background, the game clock and the music stop,
// and everything goes on when the focus comes back.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "integration/sdl_fixture.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "services/analytics_log.h"
#include "support/files.h"

namespace qd {
namespace {

void PushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

size_t Count(const std::vector<SentEvent>& events, const std::string& name) {
    return static_cast<size_t>(
        std::count_if(events.begin(), events.end(), [&](const SentEvent& e) { return e.name == name; }));
}

TEST(WindowFocus, LosingItSavesTheLevelAndHoldsTheGameUntilItComesBack) {
    testing::GameInWindow game(SdlOptions{.sound = true});
    ASSERT_NE(game.platform, nullptr) << "no offscreen window";
    ASSERT_NE(game.platform->audio(), nullptr) << "the dummy sound driver is there to be paused";
    ASSERT_TRUE(game.started);
    GameLoop& loop = *game.loop;
    Engine& e = game.engine();
    Board::instance()->SetDebugTrays(true, {1, 1, 1});
    GameManager::Instance().StartLevel(3);
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) loop.Frame();
    PointerDriver driver([&] { loop.Frame(); });
    ASSERT_TRUE(driver.Place(0, 8, 8));
    ASSERT_EQ(Mix_PlayingMusic(), 1) << "the music plays in the level";
    const auto prefs = game.data.dir() / "prefs.json";
    const auto savedBoard = [&] {
        return test::Run("jq -r '.PlayerData | fromjson | .m_levelFile.levelID' '" + prefs.string() +
                         "' 2>&1");
    };
    EXPECT_NE(savedBoard(), "3\n") << "nothing is saved while the level runs";

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    loop.Frame();
    EXPECT_EQ(savedBoard(), "3\n") << "the running level was saved at once";
    EXPECT_EQ(Count(AnalyticsLog::Instance().events(), "s_game_finish"), 1u);
    const double clock = e.clock.time();
    for (int i = 0; i < 20; ++i) loop.Frame();
    EXPECT_EQ(e.clock.time(), clock) << "the game clock stands still";
    EXPECT_EQ(Mix_PausedMusic(), 1) << "the music is held";

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    for (int i = 0; i < 3; ++i) loop.Frame();
    EXPECT_GT(e.clock.time(), clock);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    ASSERT_TRUE(driver.Place(1, 8, 0)) << "the level goes on";
    EXPECT_EQ(Board::instance()->Cell(8, 0)->targetBlock != nullptr, true);
    EXPECT_EQ(Count(AnalyticsLog::Instance().events(), "s_game_finish"), 1u) << "coming back sends nothing";
}

}  // namespace
}  // namespace qd
