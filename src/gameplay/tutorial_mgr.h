// The guided first levels: which level's guide is due, its fixed first tray and item, and the
// cells it confines the first placement to.
#pragma once

#include <utility>
#include <vector>

#include "context/context.h"
#include "context/types.h"

namespace qd {

// A guide row of the configuration tables, parsed for the board.
struct GuideRuntimeData {
    std::vector<int> m_shpeIDs;               // the first tray's shape numbers, slots 0 to 2
    ItemType m_itemType = ItemType::Empty;    // the item a tray piece carries
    int m_itemType2ShapePos = 0;              // the slot of the carrying piece
    std::pair<int, int> m_itemTypePos{0, 0};  // (row, col) of the carrying block in the piece
};

// Until the guided levels exist no guide is ever due: every query answers "no guide" and the
// board plays every level as a normal one.
class TutorialMgr : public SceneSingleton<TutorialMgr> {
public:
    static constexpr const char* kName = "TutorialMgr";

    bool IsShouldShowTutorial(int levelID) const;
    bool IsTutorialRunning() const;
    void BeforeCheckTutorial(int levelID);
    void FinishTutorial(int levelID);
    void DelayShowTutorial(int levelID);
    const GuideRuntimeData* GetItemTypeByLevel(int levelID) const;
};

}  // namespace qd
