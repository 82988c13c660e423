// A level played from the start screen to the next level in an offscreen SDL window, by mouse
// events through the platform's event queue only: a click on the start screen's "LevelBtn", the
// five pieces of level 3 dragged onto the board, the success pop-up sliding in, and a click on its
// "NextBtn" that books the reward and, once the coins have landed, starts level 4. The pop-up's
// picture is kept as "success_pop_up.png" in the test's working folder.
#include <gtest/gtest.h>

#include <chrono>

#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "integration/sdl_fixture.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_start/panel_start.h"

namespace qd {
namespace {

void PushMouse(Uint32 type, Vec2 at) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// Frames until `done` or `seconds` of real time have passed.
template <class F>
bool RunUntil(GameLoop& loop, double seconds, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        loop.Frame();
    }
    return true;
}

Vec2 ButtonCentre(Node* button) {
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    return cam->WorldToScreen(button->TransformPoint(Vec3(button->rect()->LocalRect().Center(), 0)));
}

void Click(GameLoop& loop, Vec2 at) {
    PushMouse(SDL_MOUSEMOTION, at);
    loop.Frame();
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    loop.Frame();
    PushMouse(SDL_MOUSEBUTTONUP, at);
    loop.Frame();
}

// Drags the tray piece of `slot` so that its bottom-left map cell lands on board cell (row, col).
void DragPiece(GameLoop& loop, int slot, int row, int col) {
    Vec2 from;
    ASSERT_TRUE(PointerDriver::PiecePressPoint(slot, &from)) << "no piece in slot " << slot;
    const Vec2 to = PointerDriver::DropPoint(*PointerDriver::TrayShape(slot), row, col);
    PushMouse(SDL_MOUSEBUTTONDOWN, from);
    loop.Frame();
    for (int i = 1; i <= 10; ++i) {
        PushMouse(SDL_MOUSEMOTION, from + (to - from) * (static_cast<float>(i) / 10));
        loop.Frame();
    }
    PushMouse(SDL_MOUSEBUTTONUP, to);
    loop.Frame();
    for (int i = 0; i < 30; ++i) loop.Frame();  // the piece settles, a full line clears
}

TEST(SuccessPopUp, ALevelStartedFromTheStartScreenIsWonAndLeftWithTheMouse) {
    testing::UseOffscreenDrivers();
    auto platform = SdlPlatform::Create(SdlOptions{.sound = false, .keepLastFrame = true});
    ASSERT_NE(platform, nullptr) << "no offscreen window";
    platform->SetTargetFrameRate(0);
    testing::TempAssets data;
    GameContext context(ContextOptions{.dataDir = data.dir()});
    GameLoop loop(context, *platform);
    Node* scene = context.engine().Instantiate("Scenes/Main");
    ASSERT_NE(scene, nullptr);
    auto* start = scene->Find("GameStart")->GetComponent<GameStart>();
    ASSERT_TRUE(RunUntil(loop, 20, [&] { return start->Finished(); }));
    Board* board = Board::instance();
    // A player who has won levels 1 and 2 (the tutorials) plays level 3 from the button.
    PlayerDataMgr::Instance().UserDataForTests().passLevel = 2;
    PlayerDataMgr::Instance().UserDataForTests().levelID = 3;
    // Level 3's three stars lie in rows 4 and 6, one of row 6's under ice: two bars of four fill
    // row 4; a pair, a bar of three and a pair fill row 6, which peels that ice; a bar of five, a
    // pair and a single fill row 6 again.
    board->SetDebugTrays(true, {6, 6, 2, 4, 2, 8, 2, 1, 1});
    UIManager& ui = UIManager::Instance();
    auto* home = ui.GetWindow<Panel_Start>();
    ASSERT_TRUE(home && ui.IsWindowShown<Panel_Start>());
    Click(loop, ButtonCentre(home->node()->Find("LevelBtn")));
    EXPECT_FALSE(ui.IsWindowShown<Panel_Start>());
    EXPECT_EQ(board->CurrentLevelID(), 3);
    ASSERT_TRUE(RunUntil(loop, 20, [&] { return !ui.IsWindowShown<Panel_GameStart>(); }));

    DragPiece(loop, 0, 4, 0);
    DragPiece(loop, 1, 4, 5);
    DragPiece(loop, 2, 6, 0);
    DragPiece(loop, 0, 6, 3);
    DragPiece(loop, 1, 6, 7);
    EXPECT_FALSE(board->GameFinished());
    DragPiece(loop, 2, 6, 3);
    DragPiece(loop, 0, 6, 0);
    DragPiece(loop, 1, 6, 8);
    EXPECT_TRUE(board->GameFinished());
    ASSERT_TRUE(RunUntil(loop, 20, [&] { return ui.IsWindowShown<Panel_GameOverPopUp>(); }));
    auto* window = ui.GetWindow<Panel_GameOverPopUp>();
    EXPECT_EQ(window->currentTipType, CommonTipType::SuccessTip);
    Node* item = window->node()->Find("SuccessTip");
    ASSERT_TRUE(RunUntil(loop, 20, [&] { return !context.engine().tweens.IsTweening(item); }));

    const auto file = std::filesystem::current_path() / "success_pop_up.png";
    ASSERT_TRUE(platform->SaveScreenshot(file));
    testing::Picture shot(file);
    ASSERT_TRUE(shot.ok());
    Node* next = window->node()->Find("SuccessTip/Plate/NextBtn");
    const Vec2 at = ButtonCentre(next);
    ASSERT_GT(at.x, 0);
    ASSERT_LT(at.x, shot.width());
    ASSERT_GT(at.y, 0);
    ASSERT_LT(at.y, shot.height());
    // The green face of the button, a little above its label.
    const SDL_Color px = shot.At(static_cast<int>(at.x) - 80, static_cast<int>(at.y));
    EXPECT_GT(px.g, px.r + 40) << shot.Hex(static_cast<int>(at.x) - 80, static_cast<int>(at.y));
    EXPECT_GT(px.g, px.b + 40) << shot.Hex(static_cast<int>(at.x) - 80, static_cast<int>(at.y));

    const int coins = PlayerDataMgr::Instance().UserDataForTests().coin;
    Click(loop, at);
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().coin, coins + 20);
    EXPECT_EQ(board->CurrentLevelID(), 3);
    EXPECT_FALSE(next->GetComponent<Button>()->interactable);
    ASSERT_TRUE(RunUntil(loop, 20, [&] { return !ui.IsWindowShown<Panel_GameOverPopUp>(); }));
    EXPECT_EQ(board->CurrentLevelID(), 4);
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().coin, coins + 20);
}

}  // namespace
}  // namespace qd
