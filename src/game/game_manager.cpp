#include "game/game_manager.h"

#include <charconv>

#include "context/game_response.h"
#include "context/game_tool.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/resources/sound_manager.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/level_mgr.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_start/panel_start.h"
#include "screens/save_failed_notice/save_failed_notice.h"
#include "services/event_manager.h"
#include "services/network_utils.h"

namespace qd {

namespace {
const Player& Record() { return PlayerDataMgr::Instance().UserData(); }
PlayerDataMgr& Progress() { return PlayerDataMgr::Instance(); }
float Now() { return static_cast<float>(Engine::Current().clock.time()); }

// A stored "unix" text as a number; an unreadable text counts as 0 (never).
int64_t ParseUnix(const std::string& text) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number: "12a" stops the parse early and gives 0, not 12.
    if (ec != std::errc() || p != text.data() + text.size()) return 0;
    return v;
}
}  // namespace

// The entry of the app's pause and quit lists: a type of its own, so the manager finds its
// entries again to take them out.
struct LifecycleHook {
    GameManager* flow;
    void operator()(bool paused) const { flow->OnApplicationPause(paused); }
    void operator()() const { flow->OnApplicationQuit(); }
};

GameManager::GameManager() {
    // The first manager takes the slot and a later one leaves it alone; Unhook clears it only when
    // it still points to the manager being removed.
    if (GameContext* c = GameContext::CurrentOrNull(); c && !c->gameFlow()) c->SetGameFlow(this);
}

// The hooks hold a raw pointer to this manager, so they must go even when OnDestroy did not run
// before.
GameManager::~GameManager() { Unhook(); }

void GameManager::OnInit() {
    ScreenAdapter();
    InitSoundSetting();
    Engine& e = Engine::Current();
    reportTimer_ = e.scheduler.Every(
        60.0, [] { NetworkUtils::ReportNetState(); }, TimeDomain::Real);
    e.onApplicationPause.push_back(LifecycleHook{this});
    e.onApplicationQuit.push_back(LifecycleHook{this});
}

void GameManager::OnDestroy() {
    Unhook();
    SceneSingleton<GameManager>::OnDestroy();
}

void GameManager::Unhook() {
    if (GameContext* c = GameContext::CurrentOrNull(); c && c->gameFlow() == this) c->SetGameFlow(nullptr);
    // Both lookups may give null, so teardown also works once the context or the engine is gone.
    Engine* e = Engine::CurrentOrNull();
    if (!e) return;
    e->scheduler.Cancel(reportTimer_);
    reportTimer_ = 0;
    const auto mine = [this](const auto& fn) {
        // target() is null for a callable of another type, so handlers added by others stay in the
        // lists, as do another manager's hooks.
        const LifecycleHook* h = fn.template target<LifecycleHook>();
        return h && h->flow == this;
    };
    std::erase_if(e->onApplicationPause, mine);
    std::erase_if(e->onApplicationQuit, mine);
}

void GameManager::BeginLevel() {
    level.Begin(Now());
    GameResponse::Instance().OnLevelStateChanged.Raise();
}

void GameManager::LeaveLevel() {
    bool rewardOwed = false;
    if (const uint64_t popUp = level.Leave(rewardOwed)) Engine::Current().scheduler.Cancel(popUp);
    // A win is never worth less for leaving before its pop-up.
    if (rewardOwed)
        if (const Table* tables = ExcelConfig::Instance().Config())
            Progress().EarnCoins(tables->GetGoldData().Gold_Level);
    GameResponse::Instance().OnLevelStateChanged.Raise();
}

void GameManager::StartLevel(int levelID) {
    LeaveLevel();
    Board* board = Board::instance();
    if (!board) {
        log::Error("GameManager: no board to start level {}", levelID);
        return;
    }
    BeginLevel();
    board->node()->SetActive(true);
    board->StartLevel(levelID);
    UIManager& ui = UIManager::Instance();
    ui.ShowWindow<Panel_Game>();
    // Whoever starts the level, the screens that start levels go, and their buttons no longer
    // lie over the tray.
    if (ui.IsWindowShown<Panel_Start>()) ui.HideWindow<Panel_Start>(false);
    if (ui.IsWindowShown<Panel_LevelList>()) ui.HideWindow<Panel_LevelList>(false);
}

void GameManager::RestartGame() {
    LeaveLevel();
    BeginLevel();
    Progress().ClearBoardSnapshot();
    if (Board* board = Board::instance()) board->ReStart();
    EventManager::RePlayClick(std::to_string(Record().levelID));
}

void GameManager::NextLevel() {
    LeaveLevel();
    BeginLevel();
    if (Board* board = Board::instance()) board->NextLevel();
}

void GameManager::ContinueLevel() {
    level.Resume(Now());
    GameResponse::Instance().OnLevelStateChanged.Raise();
    if (Board* board = Board::instance()) board->ContinueLevel();
}

bool GameManager::ReGenereShape() {
    Board* board = Board::instance();
    return level.PropsAllowed() && board && board->ReGenereShape(true);
}

bool GameManager::HammerBlocks(Vec3 worldPos) {
    Board* board = Board::instance();
    return level.PropsAllowed() && board && board->HammerBlocks(worldPos);
}

void GameManager::TryShowHammerBlocks(Vec3 worldPos) {
    if (Board* board = Board::instance()) {
        board->ResetPreview();
        board->TryShowHammerBlocks(worldPos);
    }
}

void GameManager::ResetPreview() {
    if (Board* board = Board::instance()) board->ResetPreview();
}

void GameManager::OnGameFinish(bool success) {
    Progress().ClearBoardSnapshot();
    const Player& record = Record();
    level.secondsUsed = level.SecondsSince(Now());
    EventManager::StageFinish(std::to_string(record.levelID), level.secondsUsed, success ? 1 : 0,
                              level.coinsEarned, level.coinsSpent, record.coin);
    ResetOneLevelRecord();
    if (Board* board = Board::instance()) board->OnGameFinished();
    if (success) {
        Progress().PassLevel(record.levelID);
        const Board* board = Board::instance();
        lastStars_ =
            LevelMgr::StarsFor(board ? board->Placements() : 0, LevelMgr::Instance().ParOf(record.levelID));
        Progress().RecordStars(record.levelID, lastStars_);
    }
    const uint64_t popUp = Engine::Current().scheduler.After(1.5, [this, success] {
        level.PopUpShown();
        UIManager& ui = UIManager::Instance();
        ui.HideWindow<Panel_Coin>(true);
        ui.HideWindow<Panel_Setting>(true);
        if (success) {
            GameOverTipMgr::ShowTip(CommonTipType::SuccessTip);
            SoundManager::Instance().PlaySound2D("GameOver", 1);
            EffFlyMgr::PlayEff(EffFlyMgr::VictoryEffPoolName, {0, 0, 0}, 5);
        } else {
            GameOverTipMgr::ShowTip(CommonTipType::OutOfMoveTip);
            SoundManager::Instance().PlaySound2D("NoMoreMoves", 1);
        }
    });
    level.Finish(success, popUp);
    GameResponse::Instance().OnLevelStateChanged.Raise();
}

void GameManager::BackHome() {
    UIManager& ui = UIManager::Instance();
    ui.ShowWindow<Panel_Start>();
    ui.HideWindow<Panel_Game>(true);
    SaveCurrentBoardRecord();
    TutorialMgr::Instance().LeaveTutorial();
    LeaveLevel();
}

void GameManager::SaveCurrentBoardRecord() {
    Board* board = Board::instance();
    if (!board || board->GameFinished() || TutorialMgr::Instance().IsTutorialRunning()) {
        Progress().ClearBoardSnapshot();
        return;
    }
    LevelFile file =
        BaseMapFile::Create<LevelFile>(std::to_string(board->CurrentLevelID()), board->Rows(), board->Cols());
    const BoardModel& cells = board->Cells();
    for (int r = 0; r < board->Rows(); ++r)
        for (int c = 0; c < board->Cols(); ++c) {
            const BlockPtr& cell = board->Cell(r, c);
            if (!cell->targetBlock) continue;
            const ItemType t = cell->targetBlock->GetItemType();
            file.SetMap(r, c, static_cast<int>(t));
            if (t == ItemType::Boom) {
                const int step = cells.BombStep(r, c);
                file.mapAttribute.SetAttribute(
                    r, c, {step != BoardModel::kUnregistered ? step : cell->targetBlock->boomStep});
            }
        }
    std::map<std::string, ShapeFile> tray;
    for (Shape* s : board->FreeShapes()) {
        if (!s->m_shapeFile) continue;
        std::optional<TrayItem> item;
        if (s->itemBlock) item = TrayItem{s->itemBlock->row, s->itemBlock->col, s->CurrentItemType()};
        tray[std::to_string(s->posIndex)] = TraySnapshotOf(*s->m_shapeFile, item);
    }
    std::map<std::string, int> targets;
    for (auto& [type, count] : LevelMgr::Instance().CurrentFixedTarget())
        targets[std::string(ItemTypeName(type))] = count;
    Progress().SetBoardSnapshot(std::move(file), std::move(tray), std::move(targets), board->Placements());
}

bool GameManager::IsNeedMoreCoin(int needCoins) { return Record().coin < needCoins; }

bool GameManager::IsCanClaimCoin() {
    const int64_t last = ParseUnix(Record().claimCoinUnix);
    // A claim time of 0 stands for never claimed as well as for unreadable text, and both allow a
    // claim.
    if (last <= 0) return true;
    return GameTool::DateDiff(GameTool::GetUnixDateTime(last), LocalClock::Instance().Now()) > 0;
}

bool GameManager::IsShowPopDailyCoinWindow() {
    const int64_t first = ParseUnix(Record().firstOpenUnix);
    return GameTool::DateDiff(GameTool::GetUnixDateTime(first), LocalClock::Instance().Now()) > 1;
}

// The level after the highest one passed is open too: with passLevel 4, level 5 is unlocked and
// level 6 is not.
bool GameManager::IsLevelUnLock(int level) { return Record().passLevel + 1 >= level; }

bool GameManager::IsPlayingLevel(int level) { return level == Record().levelID; }

void GameManager::ResetOneLevelRecord() {
    level.coinsSpent = 0;
    level.coinsEarned = 0;
    level.secondsUsed = 0;
    level.beginTick = 0;
}

void GameManager::ChangeSkin(int skinID) {
    if (bg) bg->SetActive(skinID == 1);
    if (Board* board = Board::instance()) board->ChangeSkin(skinID);
}

void GameManager::OpenMusic(bool active) {
    SoundManager& s = SoundManager::Instance();
    if (active)
        s.EnableBGM();
    else
        s.DisableBGM();
}

void GameManager::OpenVoice(bool active) {
    SoundManager& s = SoundManager::Instance();
    if (active)
        s.EnableSound();
    else
        s.DisableSound();
}

void GameManager::InitSoundSetting() {
    const Player& record = Record();
    // Only switches off: a setting that is on leaves the sound manager as it was.
    if (!record.musicOn) SoundManager::Instance().DisableBGM();
    if (!record.voiceOn) SoundManager::Instance().DisableSound();
}

void GameManager::ScreenAdapter() {
    Engine& e = Engine::Current();
    Camera* main = e.scene.MainCamera();
    if (!main) {
        log::Error("GameManager: no main camera to adapt");
        return;
    }
    if (sceneOrthographicSize_ <= 0) sceneOrthographicSize_ = main->orthographicSize;
    main->orthographicSize = sceneOrthographicSize_;
    if (effCamera) effCamera->orthographicSize = sceneOrthographicSize_;
    const float aspect = static_cast<float>(e.scene.screen.width) / static_cast<float>(e.scene.screen.height);
    finalCameraWidth = 2 * main->orthographicSize * aspect;
    if (DesignedWidth > finalCameraWidth) {
        finalCameraWidth = DesignedWidth;
        main->orthographicSize = DesignedWidth / (aspect * 2);
        if (Node* eff = main->node()->Find("EffCamera")) {
            effCamera = eff->GetComponent<Camera>();
            if (effCamera) effCamera->orthographicSize = main->orthographicSize;
        }
    }
    finalCameraHeight = 2 * main->orthographicSize;
    AdapterBG();
}

void GameManager::AdapterBG() {
    Camera* main = Engine::Current().scene.MainCamera();
    if (!main) return;
    bg = main->node()->Find("bg");
    // Each axis is scaled by itself to fill the view: 10.8 by 21.6 units gives scales 1 and 1.125.
    // Both camera sizes must be set before this.
    if (bg) bg->SetLocalScale({finalCameraWidth / 10.8f, finalCameraHeight / 19.2f, 1});
}

void GameManager::OnApplicationPause(bool paused) {
    // A resume needs no work, since the pause has already restarted the level's tick.
    if (paused) OnBeforeQuite();
}

void GameManager::OnApplicationQuit() { OnBeforeQuite(); }

void GameManager::OnBeforeQuite() {
    log::Info("saving before the app leaves the foreground");
    if (level.Running()) {
        EventManager::GameFinish(std::to_string(Record().levelID), level.SecondsSince(Now()));
        level.secondsUsed = 0;
        level.beginTick = Now();
        SaveCurrentBoardRecord();
    }
    SaveRecord();
}

void GameManager::LateUpdate() {
    if (Progress().Changed()) SaveRecord();
}

void GameManager::SaveRecord() {
    // A failed save keeps the record in memory; the next change, pause or quit tries again.
    lastSaveFailed_ = !Progress().Save();
    if (lastSaveFailed_) {
        const std::filesystem::path folder = Engine::Current().prefs.file().parent_path();
        log::Error("the player's progress could not be saved in {}", folder.string());
        SaveFailedNotice::Show(folder);
    } else {
        SaveFailedNotice::Hide();
    }
}

}  // namespace qd
