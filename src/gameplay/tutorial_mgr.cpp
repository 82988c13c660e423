#include "gameplay/tutorial_mgr.h"

#include <string>

#include "context/game_response.h"
#include "data/excel_config.h"
#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"

namespace qd {

void GuideRuntimeData::Parse() {
    // Absent columns fall back to an empty shape list and item type 0; without a position the slot
    // and the block keep their defaults, slot 0 and (0, 0).
    m_shpeIDs = m_guideDataDefine.GuideList().value_or(std::vector<int>{});
    m_itemType = static_cast<ItemType>(m_guideDataDefine.PropsID().value_or(0));
    if (const auto pos = m_guideDataDefine.PropsPos()) {
        m_itemType2ShapePos = pos->slot;
        m_itemTypePos = {pos->row, pos->col};
    }
}

std::optional<TutorialMgr::HandStep> TutorialMgr::HandOf(int level) {
    // Each row reads target row, target column, caption, then the rectangle's width and height.
    // Level 1 points the hand at cell (4, 7) without a caption, with a rectangle of 478.5 by 57.5.
    switch (level) {
        case 1: return HandStep{4, 7, false, 478.5f, 57.5f};
        case 2: return HandStep{3, 5, false, 172.5f, 172.5f};
        case 5: return HandStep{4, 5, true, 478.5f, 57.5f};
        case 10: return HandStep{4, 5, true, 478.5f, 57.5f};
        default: return std::nullopt;
    }
}

std::optional<std::pair<int, int>> TutorialMgr::HandTarget(int level) const {
    const auto step = HandOf(level);
    if (!step) return std::nullopt;
    return std::pair{step->row, step->col};
}

void TutorialMgr::OnInit() {
    if (const Table* t = ExcelConfig::Instance().Config())
        for (const GuideDataDefine& row : t->GuideData) {
            GuideRuntimeData guide;
            guide.m_guideDataDefine = row;
            // Parse reads the row stored in the guide, so the copy above has to come first.
            guide.Parse();
            m_guideData[row.ID] = std::move(guide);
            // The map of level 5 is number 10005. It loads in the background, and
            // BeforeCheckTutorial finds it only once that is done.
            Engine::Current().scheduler.Start(
                MapFileMgr<LevelFile>::Instance().LoadSpecialAsync(row.ID + kSpecialLevelOffset),
                "tutorial map");
        }
    // The window waits for the start action to end; an ID of -1 means that no guide is pending for
    // this level.
    GameResponse::Instance().OnGameStartActionFinished.Add([this] {
        if (currentTutorialID != -1) ShowTutorial(currentTutorialID);
    });
    // Raised as a level (re)starts, before its tray is made.
    GameResponse::Instance().OnLoadLevel.Add([this] { LeaveTutorial(); });
}

bool TutorialMgr::IsTutorialFinished(int level) const {
    // Asking must not create the player data. Without it, as without an entry for the level, the
    // guide counts as unfinished.
    PlayerDataMgr* p = PlayerDataMgr::InstanceNotAutoCreate();
    if (!p) return false;
    const auto& record = p->UserData().m_tutorialRecord;
    auto it = record.find(std::to_string(level));
    return it != record.end() && it->second;
}

bool TutorialMgr::IsShouldShowTutorial(int level) const {
    // Developer trays decide the trays themselves, and a guide needs its own: no guide is due
    // while they last.
    const Board* board = Board::instance();
    if (board && board->DebugTrays()) return false;
    return IsTutorialLevel(level) && !IsTutorialFinished(level);
}

const GuideRuntimeData* TutorialMgr::GetItemTypeByLevel(int level) const {
    auto it = m_guideData.find(level);
    return it == m_guideData.end() ? nullptr : &it->second;
}

void TutorialMgr::BeforeCheckTutorial(int level) {
    if (!IsShouldShowTutorial(level)) return;
    Board* board = Board::instance();
    const auto& special = MapFileMgr<LevelFile>::Instance().specialLevelFile;
    auto it = special.find(std::to_string(level + kSpecialLevelOffset));
    if (!board || it == special.end()) {
        // Every guide ships its map; without one the first placement is simply not confined.
        log::Error("the tutorial map {} is missing", level + kSpecialLevelOffset);
        return;
    }
    const LevelFile& map = it->second;
    for (int r = 0; r < map.GetTotalRow() && r < board->Rows(); ++r)
        for (int c = 0; c < map.GetTotalCol() && c < board->Cols(); ++c)
            if (map.GetMap(r, c) > 0) board->ConfineCell(r, c, true);
}

void TutorialMgr::ResetBoard() {
    Board* board = Board::instance();
    if (!board) return;
    for (int r = 0; r < board->Rows(); ++r)
        for (int c = 0; c < board->Cols(); ++c) board->ConfineCell(r, c, false);
}

void TutorialMgr::ShowTutorial(int level) {
    PlayerDataMgr::Instance().MarkTutorialShown(level);
    UIManager::Instance().ShowWindow(kWindow);
    shown_ = true;
    Board* board = Board::instance();
    const auto step = HandOf(level);
    if (!board || !step || board->TraySlots().size() < 2 || !board->TraySlots()[1]) return;
    const Vec3 start = board->TraySlots()[1]->position();
    const BlockPtr& target = board->Cell(step->row, step->col);
    const BlockPtr& centre = board->Cell(4, 4);
    Node* targetNode = target ? target->sceneNode() : nullptr;
    Node* centreNode = centre ? centre->sceneNode() : nullptr;
    if (!targetNode || !centreNode) return;
    GameResponse::Instance().OnTutorialHandMove.Raise(start, targetNode->position(), step->showCaption, 0.0f);
    const Camera* main = Engine::Current().scene.MainCamera();
    if (!main) return;
    MakeCircleMask(main->WorldToScreen(start), kCircleRadius);
    MakeRectTangleMask(main->WorldToScreen(centreNode->position()), step->width, step->height);
}

void TutorialMgr::FinishTutorial(int level) {
    if (IsShouldShowTutorial(level)) {
        UIManager::Instance().HideWindow(kWindow);
        GameResponse::Instance().OnTutorialHandEnd.Raise();
        PlayerDataMgr::Instance().MarkTutorialFinished(level);
    }
    currentTutorialID = -1;
    shown_ = false;
    ResetBoard();
}

void TutorialMgr::LeaveTutorial() {
    // Every level load arrives here, mostly with nothing pending.
    if (currentTutorialID == -1) return;
    // A pending guide has no window yet, so only a shown one is hidden. The record is not touched
    // and stays at false.
    if (UIManager* ui = UIManager::InstanceNotAutoCreate(); ui && shown_) ui->HideWindow(kWindow, false);
    currentTutorialID = -1;
    shown_ = false;
}

Vec2 TutorialMgr::ScreenToUiRoot(Vec2 screen) {
    Engine& e = Engine::Current();
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    Node* root = ui ? ui->uiRootTrans() : nullptr;
    const Camera* uiCam = e.scene.InterfaceCamera();
    // Without an interface root or camera the screen point is returned unconverted.
    if (!root || !uiCam) return screen;
    const Vec3 local = root->InverseTransformPoint(uiCam->ScreenToWorld(screen));
    return {local.x, local.y};
}

void TutorialMgr::MakeCircleMask(Vec2 screenCenter, float radius) {
    const Vec2 p = ScreenToUiRoot(screenCenter);
    clipParams = {p.x, p.y, radius, 0};
}

void TutorialMgr::MakeRectTangleMask(Vec2 screenCenter, float width, float height) {
    const Vec2 p = ScreenToUiRoot(screenCenter);
    clipParams2 = {p.x, p.y, width, height};
}

}  // namespace qd
