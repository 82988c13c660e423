/*
 * Turns the level table into targets and runs a level's special items against them.
 * LoadLevelTarget resets the state and must come before the first round, because the level's id
 * and targets steer the draws. One tally, fixedLevelTarget, falls as OnGainTarget books items and
 * ends the game at zero; the other, runtimeLevelTarget, counts what lies on the board, and
 * comparing the two decides whether a bomb or an item is still worth bringing. Colours, magnets
 * and bombs are also registered block by block for the per-placement methods. Refresh rounds are
 * matched by equality, so a round that brings nothing must push its counter on.
 */
#include "gameplay/level_mgr.h"

#include <algorithm>

#include "context/game_flow.h"
#include "data/excel_config.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"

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

// The key under which the board counts items of a type.
ItemType TallyKey(ItemType t) {
    if (LevelMgr::IsIceType(t)) return ItemType::NormalIce2;
    if (LevelMgr::IsColorType(t)) return ItemType::Color;
    return t;
}

// Serves the plain block lists and the bomb list of (block, step) pairs alike; the constexpr
// branch compares either the entry itself or its first member.
template <class V>
auto FindBlock(V& list, const BlockPtr& b) {
    return std::find_if(list.begin(), list.end(), [&](auto& e) {
        if constexpr (std::is_same_v<std::decay_t<decltype(e)>, BlockPtr>)
            return e == b;
        else
            return e.first == b;
    });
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

// Everything is reset before the lookup, so an unknown id leaves a level with no targets and no
// colour order instead of the previous level's.
void LevelMgr::LoadLevelTarget(int levelID) {
    nextRefreshItemRound = 1;
    nextRefreshBoomRound = 1;
    currentLevelID = levelID;
    currentRound = 0;
    boomItemDict.clear();
    boomRemoves.clear();
    magnetItems.clear();
    fixedLevelTarget.Clear();
    runtimeLevelTarget.Clear();
    NotAchieveLevelTarget2.clear();
    colorBlocks.clear();
    colorSorts.reset();
    auto it = currentLevelData.find(levelID);
    if (it == currentLevelData.end()) return;
    for (auto& [type, count] : it->second.m_levelTargets) {
        fixedLevelTarget[type] = count;
        // Adding 0 creates the entry. CheckRereshItemCondition skips a target whose tally is
        // absent, so without this an item not yet on the board would not be offered.
        SetRunTimeTargetKey(type, 0);
    }
    colorSorts = it->second.colSorts;
}

// ---- tallies and targets

void LevelMgr::SetRunTimeTargetKey(ItemType m_type, int number) {
    // Types are folded by TallyKey first: two colour targets share one tally, and so do all the
    // ice stages.
    int& tally = runtimeLevelTarget[TallyKey(m_type)];
    tally += number;
    if (tally < 0) log::Error("场上道具{}不能再减了,规则出现问题", tally);
}

void LevelMgr::SetRunTimeTarget(ItemType m_type, int number) {
    // Ice going onto the board counts twice, once as ice and once as the item inside. StarIce2
    // with +1 raises NormalIce2 and Star by 1; with -1 only NormalIce2 falls, so the star stays
    // counted until it is taken off under its own type.
    if (IsIceType(m_type) && number >= 1) {
        SetRunTimeTargetKey(ItemType::NormalIce2, number);
        SetRunTimeTargetKey(ForceRemoveIce(m_type), number);
        return;
    }
    SetRunTimeTargetKey(m_type, number);
}

// targetType is set even when the result is false, and OnGainTarget uses it then for its log. The
// generic Color stands for the first colour of the level's order.
bool LevelMgr::TryGetCorrectTarget(ItemType m_type, ItemType& targetType) {
    if (IsIceType(m_type))
        targetType = ItemType::NormalIce2;
    else if (m_type == ItemType::Color)
        targetType = GetNextColorItem(ItemType::Color);
    else
        targetType = m_type;
    return fixedLevelTarget.Contains(targetType);
}

void LevelMgr::OnGainTarget(ItemType m_type, int number) {
    ItemType tt = m_type;
    if (TryGetCorrectTarget(m_type, tt)) {
        int& left = fixedLevelTarget[tt];
        left -= number;
        // Collecting more than needed stops at zero: 2 left and 3 gained leaves 0.
        if (left <= 0) left = 0;
    } else if (IsColorType(tt)) {
        log::Debug("获取到的不是对应道具{},一般是颜色没消除对应的", Name(m_type));
    } else {
        log::Debug("当前道具{}不是目标道具", Name(m_type));
    }
    Board* board = Board::instance();
    // Checked after every gain, whether or not the item was a target. GameFinished keeps further
    // items from reporting the win again once the board counts as finished.
    if (CheckTargetFinished() && board && !board->GameFinished())
        if (IGameFlow* flow = GameFlow()) flow->OnGameFinish(true);
}

bool LevelMgr::CheckTargetFinished() const {
    return std::all_of(fixedLevelTarget.begin(), fixedLevelTarget.end(),
                       [](auto& e) { return e.second <= 0; });
}

// ---- item families

bool LevelMgr::IsIceType(ItemType t) {
    switch (t) {
        case ItemType::NormalIce:
        case ItemType::NormalIce2:
        case ItemType::StarIce:
        case ItemType::StarIce2:
        case ItemType::MagnetIce:
        case ItemType::MagnetIce2:
        case ItemType::BoomIce:
        case ItemType::BoomIce2: return true;
        default: return false;
    }
}

bool LevelMgr::CheckIce(ItemType t, ItemType& fallbackType) {
    if (IsIceType(t)) {
        // Steps down by enum value, so an ice type's entry must directly follow the one it thaws
        // to. Reordering ItemType would break this without a compile error.
        fallbackType = static_cast<ItemType>(static_cast<int>(t) - 1);
        return true;
    }
    fallbackType = t;
    return false;
}

// Strips all the ice at once, unlike CheckIce, which goes down one value.
ItemType LevelMgr::ForceRemoveIce(ItemType t) {
    switch (t) {
        case ItemType::NormalIce:
        case ItemType::NormalIce2: return ItemType::Normal;
        case ItemType::StarIce:
        case ItemType::StarIce2: return ItemType::Star;
        case ItemType::MagnetIce:
        case ItemType::MagnetIce2: return ItemType::Magnet;
        case ItemType::BoomIce:
        case ItemType::BoomIce2: return ItemType::Boom;
        default: return t;
    }
}

bool LevelMgr::IsColorType(ItemType t) {
    // A range test: the specific colours must stay between Color and ColorRed in the enum, with
    // nothing else among them. The generic Color counts as a colour too.
    const int v = static_cast<int>(t);
    return v >= static_cast<int>(ItemType::Color) && v <= static_cast<int>(ItemType::ColorRed);
}

bool LevelMgr::IsBoomType(ItemType t) {
    return t == ItemType::Boom || t == ItemType::BoomIce || t == ItemType::BoomIce2;
}

// ---- registries

void LevelMgr::SetRunTimeColors(const BlockPtr& block) {
    // Blocks of other types are ignored silently, so a caller may offer any block. The same holds
    // for magnets and bombs below.
    if (!block || !IsColorType(block->GetItemType())) return;
    if (FindBlock(colorBlocks, block) != colorBlocks.end()) {
        log::Error("重复添加colorBlock");
        return;
    }
    colorBlocks.push_back(block);
}

void LevelMgr::RemoveRuntimeColors(const BlockPtr& block) {
    auto it = FindBlock(colorBlocks, block);
    if (it == colorBlocks.end()) {
        log::Error("没有找到要删除的colorBlock");
        return;
    }
    colorBlocks.erase(it);
}

void LevelMgr::SetRunTimeMagnet(const BlockPtr& block) {
    if (!block) return;
    const ItemType t = block->GetItemType();
    if (t != ItemType::Magnet && t != ItemType::MagnetIce && t != ItemType::MagnetIce2) return;
    if (FindBlock(magnetItems, block) != magnetItems.end()) {
        log::Error("记录磁铁位置出错");
        return;
    }
    magnetItems.push_back(block);
}

void LevelMgr::RemoveRunTimeMagnet(const BlockPtr& block) {
    auto it = FindBlock(magnetItems, block);
    if (it == magnetItems.end()) {
        log::Error("删除磁铁位置出错");
        return;
    }
    magnetItems.erase(it);
}

void LevelMgr::SetRunTimeBoom(const BlockPtr& block) {
    if (!block || !IsBoomType(block->GetItemType())) return;
    if (FindBlock(boomItemDict, block) != boomItemDict.end()) {
        log::Error("a bomb at {},{} is registered twice", block->targetRow, block->targetCol);
        return;
    }
    // The step now lives both here and in the block; whoever changes one must change the other, as
    // OnComsumeShape does.
    boomItemDict.emplace_back(block, block->boomStep);
    block->SetBoomStep(block->boomStep);
}

void LevelMgr::RemoveRunTimeBoom(const BlockPtr& block) {
    auto it = FindBlock(boomItemDict, block);
    if (it == boomItemDict.end()) {
        // Only a debug message, unlike the other registries: a bomb caught in another's blast may
        // already be gone when its own turn comes.
        log::Debug("炸弹已经被删除");
        return;
    }
    boomItemDict.erase(it);
}

int LevelMgr::CheckBoomTargetStep(const BlockPtr& block) const {
    for (auto& [b, step] : boomItemDict)
        if (b == block) return step;
    // -1 marks an unregistered bomb. OnComsumeShape treats values of 1 or less as due.
    return -1;
}

void LevelMgr::UpdateBoomTargetStep(const BlockPtr& block, int step) {
    for (auto& [b, s] : boomItemDict)
        if (b == block) s = step;
}

// ---- per placement

void LevelMgr::CheckMagnetKill(int col, int row, bool& colsuccess, bool& rowsuccess,
                               std::vector<BlockPtr>& linkCol, std::vector<BlockPtr>& linkRow) const {
    linkCol.clear();
    linkRow.clear();
    for (auto& m : magnetItems) {
        // Magnets still under ice are registered but do not link.
        if (m->GetItemType() != ItemType::Magnet) continue;
        if (m->targetCol == col) linkCol.push_back(m);
        if (m->targetRow == row) linkRow.push_back(m);
    }
    // A line needs at least two magnets. The lists are filled even when the flag is false, so a
    // caller must look at the flag and not at whether the list is empty.
    colsuccess = linkCol.size() > 1;
    rowsuccess = linkRow.size() > 1;
}

void LevelMgr::OnComsumeShape() {
    if (boomItemDict.empty()) return;
    boomRemoves.clear();
    modifyBooms.clear();
    // Bombs under ice are left out, so their countdown stands still until the ice is gone.
    for (auto& [b, step] : boomItemDict)
        if (b->GetItemType() == ItemType::Boom) modifyBooms.push_back(b);
    for (auto& b : modifyBooms) {
        int n = CheckBoomTargetStep(b);
        // A bomb with step 3 shows 2, then 1, and goes off on the third placement, when it is
        // found at 1.
        if (n <= 1) {
            boomRemoves.push_back(b);
            n = 0;
        } else {
            if (Node* node = b->sceneNode())
                EffFlyMgr::PlayEff(EffFlyMgr::BoomEffPoolName, node->position(), 2);
            n -= 1;
        }
        UpdateBoomTargetStep(b, n);
        b->SetBoomStep(n);
    }
    Board* board = Board::instance();
    // A copy: a blast may unregister other bombs while this walks.
    const std::vector<BlockPtr> blasts = boomRemoves;
    for (auto& b : blasts) {
        // Unregistered before its blast, so the bomb is no longer in the registry while BoomBlocks
        // runs.
        RemoveRunTimeBoom(b);
        // Read before the blast, so the closing effect does not depend on what the blast does to
        // the node.
        const Vec3 at = b->sceneNode() ? b->sceneNode()->position() : Vec3{};
        if (board) board->BoomBlocks(b->targetRow, b->targetCol, false);
        EffFlyMgr::PlayEff(EffFlyMgr::BoomOverEffPoolName, at, 2);
    }
}

// With the order A, B, C the generic Color gives A, A gives B, and C wraps round to A. A colour
// outside the order is logged and restarts at the first; without an order the result is Empty,
// which ChangeRuntimeColors takes as no change.
ItemType LevelMgr::GetNextColorItem(ItemType curType) const {
    static const std::vector<ItemType> kNone;
    const std::vector<ItemType>& order = colorSorts ? *colorSorts : kNone;
    auto first = [&] { return order.empty() ? ItemType::Empty : order.front(); };
    if (curType == ItemType::Color) return first();
    if (IsColorType(curType)) {
        for (size_t i = order.size(); i-- > 0;)
            if (order[i] == curType) return i + 1 < order.size() ? order[i + 1] : order[0];
        log::Error("获取下一个色块出错");
        return first();
    }
    log::Error("impossible GetNextColorItem");
    return ItemType::Empty;
}

void LevelMgr::ChangeRuntimeColors() {
    Board* board = Board::instance();
    for (auto& b : colorBlocks) {
        const ItemType next = GetNextColorItem(b->GetItemType());
        if (next != ItemType::Empty) b->SwitchItem(board ? board->Items().GetSprite(next) : nullptr, next);
    }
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
    const int* onBoard = runtimeLevelTarget.Find(ItemType::Boom);
    const int needed = *fixedLevelTarget.Find(ItemType::Boom);
    // A bomb is dropped only while fewer lie on the board than are still to collect. If none is
    // needed or no cell is free for one, the next round tries again; without that step the
    // equality test above would not match any more.
    if ((onBoard ? *onBoard : 0) < needed && RanGenerateBoomInMap())
        CalculateRefreshBoomRoundInfo();
    else
        nextRefreshBoomRound += 1;
}

bool LevelMgr::RanGenerateBoomInMap() {
    Board* board = Board::instance();
    generateBooms.clear();
    if (board)
        for (auto& cell : board->MapDatas())
            if (cell->targetBlock && cell->targetBlock->GetItemType() == ItemType::Normal)
                generateBooms.push_back(cell->targetBlock);
    if (generateBooms.empty()) {
        log::Debug("放置炸弹失败");
        return false;
    }
    // The upper bound must be exclusive, as the number drawn is used directly as an index.
    const BlockPtr b = generateBooms[static_cast<size_t>(
        Engine::Current().random.Range(0, static_cast<int>(generateBooms.size())))];
    // The switch comes first: SetRunTimeBoom ignores a block whose type is not yet a bomb.
    b->SwitchItem(board->Items().GetSprite(ItemType::Boom), ItemType::Boom);
    SetRunTimeBoom(b);
    SetRunTimeTargetKey(ItemType::Boom, 1);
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
        // Bombs do not come with the tray's items; RefreshBoom drops them onto the board.
        if (a == ItemType::Boom) continue;
        const ItemType key = IsColorType(a) ? ItemType::Color : a;
        // Any colour target is measured against the tally shared by all colours. With 5 still to
        // collect and 4 on the board, another one is due.
        if (const int* tally = runtimeLevelTarget.Find(key); tally && *tally < remaining) {
            NotAchieveLevelTarget2.push_back(key);
            // Stops at the first target that is short, so earlier targets of the level go first
            // and the list holds at most one key.
            return true;
        }
    }
    return false;
}

ItemType LevelMgr::RefreshItem() {
    // The list is filled by CheckRereshItemCondition, so this belongs after a
    // CheckMatchRoundForRefreshItem that returned true; otherwise the answer is a plain item.
    if (NotAchieveLevelTarget2.empty()) {
        log::Error("没有可以随的道具");
        return ItemType::Normal;
    }
    const ItemType t = NotAchieveLevelTarget2[static_cast<size_t>(
        Engine::Current().random.Range(0, static_cast<int>(NotAchieveLevelTarget2.size())))];
    return IsColorType(t) ? ItemType::Color : t;
}

}  // namespace qd
