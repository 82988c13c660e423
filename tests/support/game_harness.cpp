#include "support/game_harness.h"

#include <stdexcept>

#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace qd::test {

GameHarness::GameHarness(ContextOptions options, ScreenInfo screen) {
    if (options.dataDir.empty()) options.dataDir = data_.path();
    h_ = std::make_unique<Harness>(std::move(options));
    h_->platform().screen = screen;
    // The scene learns the size at each frame; the start-up reads it before the first one.
    engine().scene.screen = screen;
    Node* scene = engine().Instantiate("Scenes/Main");
    if (!scene) throw std::runtime_error("no first scene");
    start_ = scene->Find("GameStart")->GetComponent<GameStart>();
    for (int i = 0; i < 600 && !start_->Finished() && !start_->Failed(); ++i) Step();
}

Board& GameHarness::board() const {
    Board* b = Board::instance();
    if (!b) throw std::runtime_error("no board");
    return *b;
}

// Rounds a part frame up: 0.51 s is 30.6 frames and steps 31, while 0.5 s stays at 30.
void GameHarness::Wait(double seconds) { Step(static_cast<int>(seconds * 60 + 0.999)); }

void GameHarness::StartLevel(int level) {
    GameManager::Instance().StartLevel(level);
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) Step();
}

Shape* GameHarness::TrayShape(int slot) const { return PointerDriver::TrayShape(slot); }

Vec2 GameHarness::ScreenOf(Vec3 world) const { return h_->scene().MainCamera()->WorldToScreen(world); }

void GameHarness::Place(int slot, int row, int col) {
    PointerDriver driver([this] { Step(); });
    if (!driver.Place(slot, row, col)) throw std::runtime_error("no piece in slot " + std::to_string(slot));
}

}  // namespace qd::test
