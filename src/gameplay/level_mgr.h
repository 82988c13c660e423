// The level's targets (still to collect, in the level's order) and the success check, the
// level's colour order, bombs dropped onto the board, and the rounds in which a tray brings an
// item. What lies on the board, and every rule of the items, is the board model's.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "context/context.h"
#include "context/types.h"
#include "data/config_tables.h"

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
    int TotalLevelCount() const { return totalLevelCount; }
    RefreshShpeN RefreshShapeN() const { return curRefreshShapeType; }
    int CurrentRound() const { return currentRound; }

    // ---- targets
    // The level asks for items counting for `target` (a count of 0 left still asks).
    bool HasTarget(ItemType target) const { return fixedLevelTarget.Contains(target); }
    // Items that count for `target` left the board; the level is won once every target is met.
    void GainTarget(ItemType target, int number);
    bool CheckTargetFinished() const;
    // Items lying on the board by tally key (TallyKey): every target's key in the level's order,
    // then any other kind the board holds.
    OrderedMap<ItemType, int> RuntimeLevelTarget() const;

    // ---- stars
    // A win's stars: 3 within the par of placements, 2 within 1.5 times it, else 1.
    static int StarsFor(int placements, int par);
    // The level's par (its table's, or LevelDataDefine::kDefaultPar when it sets none).
    int ParOf(int levelID) const;

    // ---- per round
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
    std::vector<int> generateBooms;  // cell indices
    std::optional<std::vector<ItemType>> colorSorts;
    OrderedMap<ItemType, int> fixedLevelTarget;
    std::vector<ItemType> NotAchieveLevelTarget2;
    std::map<int, LevelDataRuntime> currentLevelData;
};

}  // namespace qd
