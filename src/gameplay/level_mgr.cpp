#include "gameplay/level_mgr.h"

#include <algorithm>

#include "context/game_flow.h"
#include "data/excel_config.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/board.h"

namespace qd {

namespace {
// Cuts at every comma and keeps empty pieces, so the result has at least one entry. The views
// point into the given text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        out.push_back(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string_view Name(ItemType t) {
    std::string_view n = ItemTypeName(t);
    return n.empty() ? std::string_view("?") : n;
}

}  // namespace

// ---- level data

void LevelMgr::LoadLevelData() {
    // Cleared before the table is checked, so a failed reload leaves no levels rather than old
    // ones.
    currentLevelData.clear();
    const Table* tables = ExcelConfig::Instance().Config();
    if (!tables) {
        log::Error("LevelMgr: the level table is not loaded");
        return;
    }
    // Counts the table's rows, including those skipped below for a bad success condition.
    totalLevelCount = static_cast<int>(tables->LevelData.size());
    for (const LevelDataDefine& row : tables->LevelData) {
        LevelDataRuntime data;
        data.m_levelDataDefine = row;
        if (!row.Discolor_deploy.empty()) {
            for (std::string_view piece : Split(row.Discolor_deploy)) {
                if (auto v = ParseDecimalInt(piece)) {
                    data.colSorts.push_back(static_cast<ItemType>(*v));
                } else {
                    log::Error("解析颜色顺序错误{}", row.ID);
                    // An unreadable colour is replaced rather than dropped, so the later colours
                    // keep their place in the order.
                    data.colSorts.push_back(ItemType::ColorPurple);
                }
            }
        }
        // The condition is a flat list of type and count pairs: "2,10,5,3" means 10 of type 2 and
        // 3 of type 5. An odd number of pieces cannot be paired, so the whole row is left out of
        // currentLevelData.
        const auto pieces = Split(row.Success_condition);
        if (pieces.size() % 2 != 0) {
            log::Error("胜利条件配置表错误请检查 {}", row.ID);
            continue;
        }
        for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
            auto type = ParseDecimalInt(pieces[i]);
            if (!type) log::Error("解析块错误{}", row.ID);
            auto count = ParseDecimalInt(pieces[i + 1]);
            if (!count) log::Error("解析块数量错误{}", row.ID);
            // An unreadable type or count is logged and falls back to 1; the level stays playable
            // with the substitute target.
            const ItemType t = static_cast<ItemType>(type.value_or(1));
            // The first entry for a type wins; a later one is logged and ignored, not added to it.
            if (data.m_levelTargets.Contains(t)) {
                log::Error("重复的目标数据在{} {}", row.ID, Name(t));
                continue;
            }
            data.m_levelTargets[t] = count.value_or(1);
        }
        currentLevelData[row.ID] = std::move(data);
    }
}

void LevelMgr::LoadLevelTarget(int levelID) {
    nextRefreshItemRound = 1;
    nextRefreshBoomRound = 1;
    currentLevelID = levelID;
    currentRound = 0;
    fixedLevelTarget.Clear();
    NotAchieveLevelTarget2.clear();
    colorSorts.reset();
    auto it = currentLevelData.find(levelID);
    if (it == currentLevelData.end()) return;
    for (auto& [type, count] : it->second.m_levelTargets) fixedLevelTarget[type] = count;
    colorSorts = it->second.colSorts;
}

// ---- targets

void LevelMgr::GainTarget(ItemType target, int number) {
    if (int* left = fixedLevelTarget.Find(target)) {
        *left = std::max(0, *left - number);
    } else {
        log::Debug("当前道具{}不是目标道具", Name(target));
    }
    Board* board = Board::instance();
    if (CheckTargetFinished() && board && !board->GameFinished())
        if (IGameFlow* flow = GameFlow()) flow->OnGameFinish(true);
}

bool LevelMgr::CheckTargetFinished() const {
    return std::all_of(fixedLevelTarget.begin(), fixedLevelTarget.end(),
                       [](auto& e) { return e.second <= 0; });
}

OrderedMap<ItemType, int> LevelMgr::RuntimeLevelTarget() const {
    OrderedMap<ItemType, int> out;
    const Board* board = Board::instance();
    if (!board) return out;
    const BoardModel& model = board->Cells();
    for (auto& [type, count] : fixedLevelTarget) out[TallyKey(type)] = model.Tally(TallyKey(type));
    for (const ItemType key :
         {ItemType::NormalIce2, ItemType::Star, ItemType::Magnet, ItemType::Boom, ItemType::Color})
        if (!out.Contains(key))
            if (const int n = model.Tally(key); n > 0) out[key] = n;
    return out;
}

// ---- stars

int LevelMgr::StarsFor(int placements, int par) {
    if (par <= 0) par = LevelDataDefine::kDefaultPar;
    if (placements <= par) return 3;
    return 2 * placements <= 3 * par ? 2 : 1;
}

int LevelMgr::ParOf(int levelID) const {
    auto it = currentLevelData.find(levelID);
    const int par = it == currentLevelData.end() ? 0 : it->second.m_levelDataDefine.Par;
    return par > 0 ? par : LevelDataDefine::kDefaultPar;
}

// ---- rounds

void LevelMgr::OnStartRound() {
    const bool first = currentRound == 0;
    currentRound += 1;
    // Done once, in round 1, which moves the first bomb from round 1 to round 3 or 4.
    if (first) CalculateRefreshBoomRoundInfo();
    // Rounds 1 to 15 use _1, rounds 16 to 30 use _15, and later ones _30.
    curRefreshShapeType =
        currentRound < 16 ? RefreshShpeN::_1 : (currentRound < 31 ? RefreshShpeN::_15 : RefreshShpeN::_30);
    RefreshBoom();
}

void LevelMgr::CalculateRefreshBoomRoundInfo() {
    // Higher levels widen the draw and so make the long gap likelier. Level 150 gives a top of 2,
    // where a draw of 1.4 means a gap of 3 rounds; from level 300 on the top stays at 3.
    const float top = static_cast<float>(std::min(currentLevelID, maxRefreshBoomCount)) / boomRoundFactor + 1;
    const float x = Engine::Current().random.Range(0.0f, top);
    const int gap = x > 1 ? 3 : 2;
    matchRefreshBoomRound = gap;
    nextRefreshBoomRound += gap;
}

void LevelMgr::RefreshBoom() {
    if (currentRound != nextRefreshBoomRound || !fixedLevelTarget.Contains(ItemType::Boom)) return;
    const Board* board = Board::instance();
    const int onBoard = board ? board->Cells().Tally(ItemType::Boom) : 0;
    const int needed = *fixedLevelTarget.Find(ItemType::Boom);
    if (onBoard < needed && RanGenerateBoomInMap())
        CalculateRefreshBoomRoundInfo();
    else
        nextRefreshBoomRound += 1;
}

bool LevelMgr::RanGenerateBoomInMap() {
    Board* board = Board::instance();
    generateBooms.clear();
    if (board) {
        const BoardModel& cells = board->Cells();
        for (int i = 0; i < cells.Rows() * cells.Cols(); ++i)
            if (cells.TypeAt(i) == ItemType::Normal) generateBooms.push_back(i);
    }
    if (generateBooms.empty()) {
        log::Debug("放置炸弹失败");
        return false;
    }
    const int at = generateBooms[static_cast<size_t>(
        Engine::Current().random.Range(0, static_cast<int>(generateBooms.size())))];
    board->PlantBomb(at / board->Cols(), at % board->Cols());
    return true;
}

void LevelMgr::CalculateRefreshItemRoundInfo() {
    // Level 10 gives a top of 2, so a draw of 1.4 means a gap of 2 rounds. A gap of 3 needs a draw
    // above 2 and so a level above 10.
    const float top = static_cast<float>(std::min(currentLevelID, maxRefreshItemCount)) / itemRoundFactor + 1;
    const float x = Engine::Current().random.Range(0.0f, top);
    const int gap = x <= 1 ? 1 : (x <= 2 ? 2 : 3);
    matchRefreshItemRound = gap;
    nextRefreshItemRound += gap;
}

bool LevelMgr::CheckMatchRoundForRefreshItem() {
    if (currentRound != nextRefreshItemRound) return false;
    if (CheckRereshItemCondition()) {
        // Moves the next round on at once, so a second call in the same round returns false.
        CalculateRefreshItemRoundInfo();
        return true;
    }
    nextRefreshItemRound += 1;
    return false;
}

bool LevelMgr::CheckRereshItemCondition() {
    NotAchieveLevelTarget2.clear();
    if (fixedLevelTarget.size() == 1 && fixedLevelTarget.Contains(ItemType::Boom)) return false;
    for (auto& [a, remaining] : fixedLevelTarget) {
        if (a == ItemType::Boom) continue;
        const ItemType key = IsColour(a) ? ItemType::Color : a;
        const Board* board = Board::instance();
        if (const int tally = board ? board->Cells().Tally(key) : 0; tally < remaining) {
            NotAchieveLevelTarget2.push_back(key);
            return true;
        }
    }
    return false;
}

ItemType LevelMgr::RefreshItem() {
    if (NotAchieveLevelTarget2.empty()) {
        log::Error("没有可以随的道具");
        return ItemType::Normal;
    }
    const ItemType t = NotAchieveLevelTarget2[static_cast<size_t>(
        Engine::Current().random.Range(0, static_cast<int>(NotAchieveLevelTarget2.size())))];
    return IsColour(t) ? ItemType::Color : t;
}

}  // namespace qd
