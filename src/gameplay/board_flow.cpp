// What follows a placement (clearing, bombs, colours, the tray refill, the failure check), the
// move-availability check with its dimming, the next level and the revival.
#include "context/game_flow.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

namespace {
Task ConsumeShapeSequence(Board* board) {
    TutorialMgr& tutorial = TutorialMgr::Instance();
    if (tutorial.IsShouldShowTutorial(board->currentLevelID)) tutorial.FinishTutorial(board->currentLevelID);
    const int run = board->levelRun;
    co_await board->CheckKillTask();
    if (board->gameFinished || run != board->levelRun) co_return;
    LevelMgr& levels = LevelMgr::Instance();
    levels.OnComsumeShape();
    levels.ChangeRuntimeColors();
    board->currentBlockNum -= 1;
    if (board->currentBlockNum <= 0) {
        board->currentBlockNum = board->totalBlockNum;
        board->GenerateShape(false, false, false);
    }
    if (!board->PreCheckShapeMatch() && !board->gameFinished) {
        log::Error("Fail!!!!!!!!!!!!!!!!!!!!!!");
        if (IGameFlow* flow = GameFlow()) flow->OnGameFinish(false);
    }
}
}  // namespace

void Board::ConsumeShape() {
    // Runs to its end within this call unless magnets make the clearing wait.
    placementTask_ = Engine::Current().scheduler.Start(ConsumeShapeSequence(this), "placement", node());
}

bool Board::PlacementRunning() const {
    const Engine* e = Engine::CurrentOrNull();
    return placementTask_ != 0 && e && e->scheduler.IsRunning(placementTask_);
}

bool Board::PreCheckShapeMatch() {
    int count = 0;
    // The cells are children of the board: their world positions and the way back to cells come
    // from two transforms made once, not per cell and block.
    const Affine boardToWorld = node()->WorldMatrix();
    const Affine worldToBoard = boardToWorld.Inverse();
    for (auto& ref : m_freeShapes) {
        Shape* s = ref.get();
        if (!s) continue;
        bool fits = false;
        for (auto& cell : mapDatas) {
            Node* n = cell->sceneNode();
            if (n && s->CanMatch(boardToWorld.Apply(n->localPosition()), worldToBoard)) {
                fits = true;
                break;
            }
        }
        s->SetDisableShow(!fits);
        if (fits) ++count;
    }
    return count > 0;
}

void Board::NextLevel() {
    currentLevelID += 1;
    if (currentLevelID <= LevelMgr::Instance().TotalLevelCount()) {
        ReStart();
        return;
    }
    log::Info("关卡到底了");
    currentLevelID = 1;
    if (IGameFlow* flow = GameFlow()) flow->BackHome();
}

void Board::ContinueLevel() {
    gameFinished = false;
    ReGenereShape(false);
}

}  // namespace qd
