// The state dump, read from the live game: the board, its tray, the level, the record and the logs.
#include "game/state_dump.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/platform.h"
#include "framework/resources/sound_manager.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "gameplay/pointer_driver.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_level_list/level_item.h"
#include "screens/panel_level_list/level_scroll_view.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_skin/skin_mgr.h"
#include "services/analytics_log.h"
#include "services/sdk_manager.h"
#include "services/sdk_third_part.h"

namespace qd {

namespace {

// Walks the whole UI tree for windows and keeps those that say they are shown. Without a window
// manager or a UI root the list is empty, not null.
DumpJson Windows() {
    DumpJson out = DumpJson::array();
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    Node* root = ui ? ui->uiRootTrans() : nullptr;
    if (!root) return out;
    std::vector<BaseWindow*> all;
    root->GetComponentsInChildren<BaseWindow>(all, true);
    std::vector<BaseWindow*> shown;
    for (BaseWindow* w : all)
        if (w->IsShown()) shown.push_back(w);
    // Top first, as the window manager picks its top window.
    std::stable_sort(shown.begin(), shown.end(), [](const BaseWindow* a, const BaseWindow* b) {
        // The greater depth comes first and, the sort being stable, equal depths keep the order of
        // the tree: windows found with depths 10, 30, 10 are listed as the 30, the first 10, the
        // second 10.
        return a->MinPanelDepth() > b->MinPanelDepth();
    });
    for (BaseWindow* w : shown) out.push_back(w->TypeName());
    return out;
}

// The kind shown by the game-over window, or null while it is hidden.
DumpJson PopUp() {
    // The managers may not exist yet, so the helpers here test the pointer first and answer with
    // null or an empty value.
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    if (!ui || !ui->IsWindowShown<Panel_GameOverPopUp>()) return nullptr;
    const auto* window = ui->GetWindow<Panel_GameOverPopUp>();
    return window ? DumpJson(std::string(CommonTipTypeName(window->currentTipType))) : DumpJson(nullptr);
}

// Rows and columns follow the board's own indices, so entry [r][c] is Cell(r, c). The number is
// the type of the block lying on the cell; a cell that is only marked filled, with no block, reads
// 0.
DumpJson BoardRows(const Board* board) {
    DumpJson rows = DumpJson::array();
    if (!board) return rows;
    for (int r = 0; r < board->Rows(); ++r) {
        DumpJson row = DumpJson::array();
        for (int c = 0; c < board->Cols(); ++c) {
            const BlockPtr& cell = board->Cell(r, c);
            row.push_back(cell && cell->targetBlock ? cell->targetBlock->GetItemTypeInt() : 0);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

DumpJson Bombs(const Board* board) {
    DumpJson out = DumpJson::object();
    if (!board) return out;
    const BoardModel& cells = board->Cells();
    for (int r = 0; r < cells.Rows(); ++r)
        for (int c = 0; c < cells.Cols(); ++c)
            if (const int step = cells.BombStep(r, c); step != BoardModel::kUnregistered)
                out[std::to_string(r) + "," + std::to_string(c)] = step;
    return out;
}

// Shape files are keyed by their decimal number; any other key is shown as it stands.
DumpJson LevelNumber(const std::string& key) {
    // The number must take up the whole key. "12" becomes 12, while "12a", an empty key or a
    // number too large for an int stays a string, so a script has to compare it as one.
    int v = 0;
    auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
    if (ec != std::errc() || p != key.data() + key.size()) return key;
    return v;
}

DumpJson TrayEntry(int slot) {
    const Shape* s = PointerDriver::TrayShape(slot);
    if (!s) return nullptr;
    bool dimmed = false;
    for (auto& b : s->m_blocks)
        if (const BlockBehav* behav = b->behav(); behav && behav->isDisableShow) dimmed = true;
    DumpJson e = DumpJson::object();
    e["shape"] = s->m_shapeFile ? LevelNumber(s->m_shapeFile->levelID) : DumpJson(nullptr);
    e["dimmed"] = dimmed;
    const BlockPtr item = s->GetItemBlock();
    e["item"] = item ? static_cast<int>(s->CurrentItemType()) : 0;
    e["itemCell"] = item ? DumpJson::array({item->row, item->col}) : DumpJson(nullptr);
    Vec2 centre;
    e["screen"] = PointerDriver::PiecePressPoint(slot, &centre) ? WindowPoint(centre) : DumpJson(nullptr);
    return e;
}

DumpJson Tallies(const OrderedMap<ItemType, int>& tallies) {
    DumpJson out = DumpJson::object();
    for (auto& [type, count] : tallies) out[std::string(ItemTypeName(type))] = count;
    return out;
}
// The level list's current page, its buttons and the page dots; null while the list is hidden.
DumpJson LevelList() {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    if (!ui || !ui->IsWindowShown<Panel_LevelList>()) return nullptr;
    const auto* window = ui->GetWindow<Panel_LevelList>();
    const LevelScrollView* view = window ? window->m_LevelScrollView : nullptr;
    if (!view) return nullptr;
    DumpJson out = DumpJson::object();
    out["page"] = view->currentPageIndex;
    out["pages"] = view->mTotalPageCount;
    DumpJson buttons = DumpJson::array();
    if (const LevelItemList* page = view->ShownPage(view->currentPageIndex))
        for (const LevelItem* b : page->m_levelItems) {
            DumpJson e = DumpJson::object();
            e["text"] = b->LevelText ? DumpJson(b->LevelText->text) : DumpJson(nullptr);
            e["shown"] = b->node()->activeSelf();
            e["interactable"] = b->itemBtn && b->itemBtn->interactable;
            e["locked"] = b->DisableImg && b->DisableImg->activeSelf();
            e["marker"] = b->NowFlag && b->NowFlag->activeSelf();
            e["stars"] = b->shownStars;
            buttons.push_back(std::move(e));
        }
    out["buttons"] = std::move(buttons);
    DumpJson dots = DumpJson::array();
    if (const DotScrollview* strip = window->m_DotScrollview)
        for (int i = 0; i < strip->mTotalPageCount; ++i) dots.push_back(DotStateName(strip->DotState(i)));
    out["dots"] = std::move(dots);
    return out;
}

// Where the finger lets go of the guided piece so that it lands where the guide leaves room: of
// the placements that fit, the one nearest the hand's cell; null when none fits.
DumpJson GuidedDrop(const Board& board, const Shape& piece, std::pair<int, int> hand) {
    if (!piece.m_shapeFile) return nullptr;
    std::optional<std::pair<int, int>> best;
    int bestDistance = 0;
    for (int r = 0; r < board.Rows(); ++r)
        for (int c = 0; c < board.Cols(); ++c) {
            if (!board.CanShapeFileMatch(*piece.m_shapeFile, r, c)) continue;
            const int d = (r - hand.first) * (r - hand.first) + (c - hand.second) * (c - hand.second);
            if (!best || d < bestDistance) {
                best = std::pair{r, c};
                bestDistance = d;
            }
        }
    if (!best) return nullptr;
    return WindowPoint(PointerDriver::DropPoint(piece, best->first, best->second));
}

// The pending or running guide: its level, state, the hand's target cell and the slots a drag
// may take; null when none is pending or running.
DumpJson Tutorial(const Board* board) {
    const TutorialMgr* t = TutorialMgr::InstanceNotAutoCreate();
    if (!t || !t->IsTutorialRunning()) return nullptr;
    DumpJson out = DumpJson::object();
    out["level"] = t->currentTutorialID;
    out["state"] = t->IsTutorialShown() ? "running" : "pending";
    const auto hand = t->HandTarget(t->currentTutorialID);
    out["hand"] =
        hand && t->IsTutorialShown() ? DumpJson::array({hand->first, hand->second}) : DumpJson(nullptr);
    DumpJson draggable = DumpJson::array();
    DumpJson drop = nullptr;
    for (int slot = 0; slot < 3; ++slot)
        if (board && PointerDriver::TrayShape(slot) && t->IsSlotDraggable(slot)) {
            draggable.push_back(slot);
            if (drop.is_null() && !out["hand"].is_null())
                drop = GuidedDrop(*board, *PointerDriver::TrayShape(slot), *hand);
        }
    out["draggable"] = std::move(draggable);
    out["drop"] = std::move(drop);
    return out;
}

}  // namespace

DumpJson WindowPoint(Vec2 screen) {
    const Engine& e = Engine::Current();
    const ScreenInfo drawn = e.scene.screen;
    WindowControl* window = e.platform ? e.platform->window() : nullptr;
    const ScreenInfo size = window ? window->Size() : drawn;
    const float kx = drawn.width > 0 && size.width > 0 ? static_cast<float>(size.width) / drawn.width : 1;
    const float ky = drawn.height > 0 && size.height > 0 ? static_cast<float>(size.height) / drawn.height : 1;
    return DumpJson::array(
        {static_cast<int>(std::lround(screen.x * kx)), static_cast<int>(std::lround(screen.y * ky))});
}

DumpJson StateDump::Take() const {
    const Board* board = Board::instance();
    LevelMgr* levels = LevelMgr::InstanceNotAutoCreate();
    const GameManager* game = GameManager::InstanceNotAutoCreate();
    PlayerDataMgr* player = PlayerDataMgr::InstanceNotAutoCreate();

    DumpJson d = DumpJson::object();
    d["windows"] = Windows();
    d["popUp"] = PopUp();
    d["levelList"] = LevelList();
    d["board"] = BoardRows(board);
    d["bombs"] = Bombs(board);
    DumpJson tray = DumpJson::array();
    for (int slot = 0; slot < 3; ++slot) tray.push_back(TrayEntry(slot));
    d["tray"] = std::move(tray);
    d["targets"] = levels ? Tallies(levels->CurrentFixedTarget()) : DumpJson::object();
    d["onBoard"] = levels ? Tallies(levels->RuntimeLevelTarget()) : DumpJson::object();
    if (player) {
        const Player& record = player->UserData();
        d["coins"] = record.coin;
        d["levelID"] = record.levelID;
        d["passLevel"] = record.passLevel;
    } else {
        d["coins"] = d["levelID"] = d["passLevel"] = nullptr;
    }
    d["boardLevel"] = board ? DumpJson(board->CurrentLevelID()) : DumpJson(nullptr);
    d["round"] = levels ? DumpJson(levels->CurrentRound()) : DumpJson(nullptr);
    d["phase"] = levels ? DumpJson(static_cast<int>(levels->RefreshShapeN())) : DumpJson(nullptr);
    d["gameFinished"] = board ? DumpJson(board->GameFinished()) : DumpJson(nullptr);
    d["streak"] = board ? DumpJson(board->Cells().Streak()) : DumpJson(nullptr);
    d["lastStars"] = game && game->LastStars() > 0 ? DumpJson(game->LastStars()) : DumpJson(nullptr);
    d["oneLevelGetCoin"] = game ? DumpJson(game->level.coinsEarned) : DumpJson(nullptr);
    d["oneLevelUseCoin"] = game ? DumpJson(game->level.coinsSpent) : DumpJson(nullptr);
    const SkinMgr* skins = SkinMgr::InstanceNotAutoCreate();
    d["skin"] = skins ? DumpJson(skins->AppliedSkin()) : DumpJson(nullptr);
    d["voiceOn"] = player ? DumpJson(player->UserData().voiceOn) : DumpJson(nullptr);
    d["musicOn"] = player ? DumpJson(player->UserData().musicOn) : DumpJson(nullptr);
    const SoundManager* sound = SoundManager::InstanceNotAutoCreate();
    const std::string music = sound ? sound->PlayingBGM() : std::string();
    d["music"] = music.empty() ? DumpJson(nullptr) : DumpJson(music);
    const LocalizationMgr* loc = LocalizationMgr::InstanceNotAutoCreate();
    d["language"] = loc ? DumpJson(loc->currentLanguageName) : DumpJson(nullptr);
    d["tutorial"] = Tutorial(board);

    if (sounds_) {
        DumpJson sounds = DumpJson::array();
        const std::vector<std::string> all = sounds_();
        for (size_t i = std::min(soundMark_, all.size()); i < all.size(); ++i) sounds.push_back(all[i]);
        d["sounds"] = std::move(sounds);
    } else {
        d["sounds"] = nullptr;
    }
    const SDKManager* ads = SDKManager::Existing();
    d["ads"] = {{"ready", ads && ads->VideoReady()}, {"showing", ads && ads->VideoShowing()}};
    d["shareUsageData"] = ShareUsageData::Get();
    DumpJson events = DumpJson::array();
    const auto& sent = AnalyticsLog::Instance().events();
    for (size_t i = std::min(eventMark_, sent.size()); i < sent.size(); ++i) events.push_back(sent[i].name);
    d["events"] = std::move(events);
    return d;
}

// The sound mark stays where it is, so clips from the start-up are still listed until Reset.
void StateDump::ForgetEvents() { eventMark_ = AnalyticsLog::Instance().events().size(); }

// Nothing is erased from the recorder or the log: both marks move to the present end of their
// lists, and Take starts from there.
void StateDump::Reset() {
    soundMark_ = sounds_ ? sounds_().size() : 0;
    eventMark_ = AnalyticsLog::Instance().events().size();
}

}  // namespace qd
