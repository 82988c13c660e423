// What follows a placement (clearing, bombs, colours, the tray refill, the failure check), the
// move-availability check with its dimming, the next level and the revival.
#include "context/game_flow.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/board.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/level_mgr.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

Task Board::ConsumeShapeSequence() {
    TutorialMgr& tutorial = TutorialMgr::Instance();
    if (tutorial.IsShouldShowTutorial(currentLevelID)) tutorial.FinishTutorial(currentLevelID);
    const int run = levelRun;
    co_await CheckKillTask();
    if (gameFinished || run != levelRun) co_return;
    Settle();
    currentBlockNum -= 1;
    if (currentBlockNum <= 0) {
        currentBlockNum = totalBlockNum;
        GenerateShape(false, false, false);
    }
    if (!PreCheckShapeMatch() && !gameFinished) {
        log::Error("Fail!!!!!!!!!!!!!!!!!!!!!!");
        if (IGameFlow* flow = GameFlow()) flow->OnGameFinish(false);
    }
}

void Board::ConsumeShape() {
    // Runs to its end within this call unless magnets make the clearing wait.
    placementTask_ = Engine::Current().scheduler.Start(ConsumeShapeSequence(), "placement", node());
}

bool Board::PlacementRunning() const {
    const Engine* e = Engine::CurrentOrNull();
    return placementTask_ != 0 && e && e->scheduler.IsRunning(placementTask_);
}

bool Board::PreCheckShapeMatch() {
    int count = 0;
    const BoardModel& grid = model_;
    for (auto& ref : m_freeShapes) {
        Shape* s = ref.get();
        if (!s) continue;
        const bool fits = grid.PlaceableSomewhere(PieceOfShape(*s));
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
