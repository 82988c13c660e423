// One target slot: the item's picture and "X" + the count still to collect. Slots announce
// themselves to the skin registry when created.
#pragma once

#include <map>
#include <vector>

#include "context/iskin.h"
#include "context/types.h"
#include "engine/components.h"

namespace qd {

struct SpriteAsset;

class ItemTarget : public ComponentOf<ItemTarget>, public ISkin {
public:
    const char* TypeName() const override { return "ItemTarget"; }
    void Awake() override;

    void SetText(int number);
    void SwitchSprite(const SpriteAsset* sprite);
    void ChangeSkin(int skinID) override;

    Text* m_text = nullptr;
    Image* sp = nullptr;
};

// The target slots both the level intro and the in-game screen show: three copies of a template,
// one per fixed target of the level, in the level's order.
class TargetSlots {
public:
    static constexpr int maxItemCount = 3;

    // Copies the template ("Item" under itemParent) three times, hidden; hides the template.
    void Build(Node* itemParent);
    // Hides the old slots, then shows one per fixed target (at most three; a fourth is logged).
    void OnInitItemTarget();
    // Rewrites every shown slot's count from the level's remaining targets.
    void RefreshCounts();
    ItemTarget* SlotOf(ItemType type) const;
    const std::map<ItemType, ItemTarget*>& Dict() const { return m_ItemTargetDict; }

    Node* itemParent = nullptr;
    ItemTarget* targetItem = nullptr;
    std::vector<ItemTarget*> runtimeItemList;

private:
    std::map<ItemType, ItemTarget*> m_ItemTargetDict;
};

}  // namespace qd
