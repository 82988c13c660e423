// The level's targets and the rules of its special items: two tallies per target (still to
// collect, lying on the board), the success check, the colour, magnet and bomb registries, the
// bomb countdown, bombs dropped onto the board, and the rounds in which a tray brings an item.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "context/context.h"
#include "context/types.h"
#include "data/config_tables.h"
#include "gameplay/block.h"

namespace qd {

// A map that keeps its insertion order: the targets of a level are always walked in the order of
// its Success_condition.
template <class K, class V>
class OrderedMap {
public:
    V* Find(const K& k) {
        for (auto& e : items_)
            if (e.first == k) return &e.second;
        return nullptr;
    }
    const V* Find(const K& k) const {
        for (auto& e : items_)
            if (e.first == k) return &e.second;
        return nullptr;
    }
    bool Contains(const K& k) const { return Find(k) != nullptr; }
    // Adds at the end when missing.
    V& operator[](const K& k) {
        if (V* v = Find(k)) return *v;
        items_.emplace_back(k, V{});
        return items_.back().second;
    }
    bool Erase(const K& k) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == k) {
                items_.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::pair<K, V>> items_;
};

struct LevelDataRuntime {
    LevelDataDefine m_levelDataDefine;
    OrderedMap<ItemType, int> m_levelTargets;
    std::vector<ItemType> colSorts;
};

class LevelMgr : public Singleton<LevelMgr> {
public:
    static constexpr int maxRefreshItemCount = 30;
    static constexpr int itemRoundFactor = 10;
    static constexpr int maxRefreshBoomCount = 300;
    static constexpr int boomRoundFactor = 150;

    void OnInit() override { LoadLevelData(); }
    void LoadLevelData();
    void LoadLevelTarget(int levelID);

    const std::map<int, LevelDataRuntime>& CurrentLevelData() const { return currentLevelData; }
    OrderedMap<ItemType, int>& CurrentFixedTarget() { return fixedLevelTarget; }
    const OrderedMap<ItemType, int>& RuntimeLevelTarget() const { return runtimeLevelTarget; }
    int TotalLevelCount() const { return totalLevelCount; }
    RefreshShpeN RefreshShapeN() const { return curRefreshShapeType; }
    int CurrentRound() const { return currentRound; }

    // ---- tallies and targets
    void SetRunTimeTarget(ItemType m_type, int number);
    // Adds number to the tally of m_type's target key alone (no ice split).
    void SetRunTimeTargetKey(ItemType m_type, int number);
    bool TryGetCorrectTarget(ItemType m_type, ItemType& targetType);
    void OnGainTarget(ItemType m_type, int number);
    bool CheckTargetFinished() const;

    // ---- item families
    static bool IsIceType(ItemType t);
    static bool CheckIce(ItemType t, ItemType& fallbackType);
    static ItemType ForceRemoveIce(ItemType t);
    static bool IsColorType(ItemType t);
    static bool IsBoomType(ItemType t);

    // ---- registries
    void SetRunTimeColors(const BlockPtr& block);
    void RemoveRuntimeColors(const BlockPtr& block);
    void SetRunTimeMagnet(const BlockPtr& block);
    void RemoveRunTimeMagnet(const BlockPtr& block);
    // The blocks registered as magnets (a carried one only once its piece is down).
    const std::vector<BlockPtr>& RunTimeMagnets() const { return magnetItems; }
    void SetRunTimeBoom(const BlockPtr& block);
    void RemoveRunTimeBoom(const BlockPtr& block);
    int CheckBoomTargetStep(const BlockPtr& block) const;
    void UpdateBoomTargetStep(const BlockPtr& block, int step);

    // ---- per placement and per round
    void CheckMagnetKill(int col, int row, bool& colsuccess, bool& rowsuccess, std::vector<BlockPtr>& linkCol,
                         std::vector<BlockPtr>& linkRow) const;
    void OnComsumeShape();
    void ChangeRuntimeColors();
    ItemType GetNextColorItem(ItemType curType) const;
    void OnStartRound();
    bool CheckMatchRoundForRefreshItem();
    ItemType RefreshItem();
    void CalculateRefreshItemRoundInfo();
    void CalculateRefreshBoomRoundInfo();
    void RefreshBoom();
    bool RanGenerateBoomInMap();
    bool CheckRereshItemCondition();

    // ---- state, readable for tests and the state dump
    RefreshShpeN curRefreshShapeType = RefreshShpeN::SimpleShape;
    int currentLevelID = 0;
    int currentRound = 0;
    int matchRefreshItemRound = 0;
    int nextRefreshItemRound = 1;
    int matchRefreshBoomRound = 0;
    int nextRefreshBoomRound = 1;
    int totalLevelCount = 0;
    std::vector<std::pair<BlockPtr, int>> boomItemDict;  // registration order
    std::vector<BlockPtr> boomRemoves, modifyBooms, generateBooms;
    std::vector<BlockPtr> magnetItems;
    std::optional<std::vector<ItemType>> colorSorts;
    std::vector<BlockPtr> colorBlocks;
    OrderedMap<ItemType, int> fixedLevelTarget;
    std::vector<ItemType> NotAchieveLevelTarget2;
    OrderedMap<ItemType, int> runtimeLevelTarget;
    std::map<int, LevelDataRuntime> currentLevelData;
};

}  // namespace qd
