#include "support/game_harness.h"

#include <stdexcept>

#include "app/game_manager.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace qd::test {

GameHarness::GameHarness(ContextOptions options) {
    if (options.dataDir.empty()) options.dataDir = data_.path();
    h_ = std::make_unique<Harness>(std::move(options));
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

void GameHarness::Wait(double seconds) { Step(static_cast<int>(seconds * 60 + 0.999)); }

void GameHarness::StartLevel(int level) {
    GameManager::Instance().StartLevel(level);
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) Step();
}

Shape* GameHarness::TrayShape(int slot) const {
    for (Shape* s : board().FreeShapes())
        if (s->posIndex == slot) return s;
    return nullptr;
}

Vec2 GameHarness::ScreenOf(Vec3 world) const { return h_->scene().MainCamera()->WorldToScreen(world); }

void GameHarness::Place(int slot, int row, int col) {
    Shape* s = TrayShape(slot);
    if (!s) throw std::runtime_error("no piece in slot " + std::to_string(slot));
    Node* n = s->node();
    auto* box = n->GetComponent<BoxCollider2D>();
    const Vec2 press = ScreenOf(n->TransformPoint(Vec3(box->offset, 0)));
    // Where the finger must be so the piece's origin (its bottom-left map cell) lies over the cell:
    // the piece hangs at (finger.x + middleOffset.x, finger.y + 2).
    const Board& b = board();
    const Vec3 cellWorld = b.node()->TransformPoint({col * b.Pitch(), row * b.Pitch(), 0});
    const Vec2 target = ScreenOf({cellWorld.x - s->middleOffset.x, cellWorld.y - 2.0f, 0});
    Input& in = engine().input;
    in.PushDown(press);
    Step();
    for (int i = 1; i <= 10; ++i) {
        in.PushMove(press + (target - press) * (static_cast<float>(i) / 10));
        Step();
    }
    in.PushUp(target);
    Step();
}

}  // namespace qd::test
