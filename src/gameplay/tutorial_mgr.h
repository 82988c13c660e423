// The guided first levels: which level's guide is due, its fixed first tray and item, the cells it
// confines the first placement to, and the steps that show and end it.
//
// A tutorial level is due until its guide has been finished once: the record's m_tutorialRecord
// holds false for a level whose guide was shown, true once the first placement ended it. While a
// guide is pending (its tray made, the level intro still up) or running (its window shown), only
// tray slot 1 may be dragged, the in-game buttons are ignored and the board is not saved.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "context/context.h"
#include "context/types.h"
#include "data/config_tables.h"
#include "engine/math.h"

namespace qd {

// A guide row of the configuration tables, parsed for the board.
struct GuideRuntimeData {
    GuideDataDefine m_guideDataDefine;
    std::vector<int> m_shpeIDs;               // the first tray's shape numbers, slots 0 to 2
    ItemType m_itemType = ItemType::Empty;    // the item a tray piece carries
    int m_itemType2ShapePos = 0;              // the slot of the carrying piece
    std::pair<int, int> m_itemTypePos{0, 0};  // (row, col) of the carrying block in the piece

    void Parse();
};

class TutorialMgr : public SceneSingleton<TutorialMgr> {
public:
    static constexpr const char* kName = "TutorialMgr";
    static constexpr const char* kWindow = "UIPrefabs/Panel_Tutorial/Panel_Tutorial";
    static constexpr int kSpecialLevelOffset = 10000;
    static constexpr float kCircleRadius = 100;

    // One guided move: the hand's target cell, whether the caption shows, the board rectangle.
    struct HandStep {
        int row, col;
        bool showCaption;
        float width, height;
    };
    // The hand of a level's guide; none for a level the hand table lacks.
    static std::optional<HandStep> HandOf(int level);

    bool IsTutorialLevel(int level) const { return m_guideData.contains(level); }
    bool IsTutorialFinished(int level) const;
    bool IsShouldShowTutorial(int level) const;
    const GuideRuntimeData* GetItemTypeByLevel(int level) const;
    void DelayShowTutorial(int level) {
        currentTutorialID = level;
        shown_ = false;
    }
    bool IsTutorialRunning() const { return currentTutorialID != -1; }
    // True once the window of the pending guide has been shown.
    bool IsTutorialShown() const { return IsTutorialRunning() && shown_; }
    // The drag input takes only slot 1 while a guide is pending or running.
    bool IsSlotDraggable(int slot) const { return !IsTutorialRunning() || slot == 1; }
    std::optional<std::pair<int, int>> HandTarget(int level) const;

    void ShowTutorial(int level);
    void FinishTutorial(int level);
    void BeforeCheckTutorial(int level);
    void ResetBoard();
    // The level is left (home, a restart, another level) with its guide pending or running: the
    // window closes and the guide stays due; nothing of it carries over into the next level.
    void LeaveTutorial();
    void MakeCircleMask(Vec2 screenCenter, float radius);
    void MakeRectTangleMask(Vec2 screenCenter, float width, float height);

    std::map<int, GuideRuntimeData> m_guideData;
    int currentTutorialID = -1;
    // The mask's two clip areas in local coordinates of the interface root (y up): (x, y,
    // radius, 0) of the circle and (x, y, width, height) of the rectangle. They keep their values
    // until the next guide with a hand sets them.
    std::array<float, 4> clipParams{0, 0, 0, 0};
    std::array<float, 4> clipParams2{0, 0, 0, 0};

protected:
    void OnInit() override;

private:
    // The screen point turned into a local point of the interface root, through the interface camera.
    static Vec2 ScreenToUiRoot(Vec2 screen);
    bool shown_ = false;
};

}  // namespace qd
