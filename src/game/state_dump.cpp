// The state dump, read from the live game: the board, its tray, the level, the record and the logs.
#include "game/state_dump.h"

#include <algorithm>
#include <charconv>

#include "data/player_data_mgr.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "gameplay/pointer_driver.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "services/analytics_log.h"
#include "services/sdk_manager.h"

namespace qd {

namespace {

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
        return a->MinPanelDepth() > b->MinPanelDepth();
    });
    for (BaseWindow* w : shown) out.push_back(w->TypeName());
    return out;
}

// The kind shown by the game-over window, or null while it is hidden.
DumpJson PopUp() {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    if (!ui || !ui->IsWindowShown<Panel_GameOverPopUp>()) return nullptr;
    const auto* window = ui->GetWindow<Panel_GameOverPopUp>();
    return window ? DumpJson(std::string(CommonTipTypeName(window->currentTipType))) : DumpJson(nullptr);
}

DumpJson BoardRows(const Board* board) {
    DumpJson rows = DumpJson::array();
    if (!board) return rows;
    for (int r = 0; r < board->rowSize; ++r) {
        DumpJson row = DumpJson::array();
        for (int c = 0; c < board->colSize; ++c) {
            const BlockPtr& cell = board->Cell(r, c);
            row.push_back(cell && cell->targetBlock ? cell->targetBlock->GetItemTypeInt() : 0);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

DumpJson Bombs(const LevelMgr* levels) {
    DumpJson out = DumpJson::object();
    if (!levels) return out;
    for (auto& [block, step] : levels->boomItemDict)
        out[std::to_string(block->targetRow) + "," + std::to_string(block->targetCol)] = step;
    return out;
}

// Shape files are keyed by their decimal number; any other key is shown as it stands.
DumpJson LevelNumber(const std::string& key) {
    int v = 0;
    auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
    if (ec != std::errc() || p != key.data() + key.size()) return key;
    return v;
}

DumpJson TrayEntry(const Shape* s) {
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
    return e;
}

DumpJson Tallies(const OrderedMap<ItemType, int>& tallies) {
    DumpJson out = DumpJson::object();
    for (auto& [type, count] : tallies) out[std::string(ItemTypeName(type))] = count;
    return out;
}

}  // namespace

DumpJson StateDump::Take() const {
    const Board* board = Board::instance();
    LevelMgr* levels = LevelMgr::InstanceNotAutoCreate();
    const GameManager* game = GameManager::InstanceNotAutoCreate();
    PlayerDataMgr* player = PlayerDataMgr::InstanceNotAutoCreate();

    DumpJson d = DumpJson::object();
    d["windows"] = Windows();
    d["popUp"] = PopUp();
    d["board"] = BoardRows(board);
    d["bombs"] = Bombs(levels);
    DumpJson tray = DumpJson::array();
    for (int slot = 0; slot < 3; ++slot) tray.push_back(TrayEntry(PointerDriver::TrayShape(slot)));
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
    d["boardLevel"] = board ? DumpJson(board->currentLevelID) : DumpJson(nullptr);
    d["round"] = levels ? DumpJson(levels->CurrentRound()) : DumpJson(nullptr);
    d["phase"] = levels ? DumpJson(static_cast<int>(levels->RefreshShapeN())) : DumpJson(nullptr);
    d["gameFinished"] = board ? DumpJson(board->GameFinished()) : DumpJson(nullptr);
    d["oneLevelGetCoin"] = game ? DumpJson(game->OneLevelGetCoin) : DumpJson(nullptr);
    d["oneLevelUseCoin"] = game ? DumpJson(game->OneLevelUseCoin) : DumpJson(nullptr);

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
    DumpJson events = DumpJson::array();
    const auto& sent = AnalyticsLog::Instance().events();
    for (size_t i = std::min(eventMark_, sent.size()); i < sent.size(); ++i) events.push_back(sent[i].name);
    d["events"] = std::move(events);
    return d;
}

void StateDump::ForgetEvents() { eventMark_ = AnalyticsLog::Instance().events().size(); }

void StateDump::Reset() {
    soundMark_ = sounds_ ? sounds_().size() : 0;
    eventMark_ = AnalyticsLog::Instance().events().size();
}

}  // namespace qd
