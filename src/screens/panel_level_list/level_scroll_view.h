// The level list's pages of twelve level buttons and the strip of page dots that follows them,
// both on a PageListView on the same node.
#pragma once

#include <string>

#include "engine/components.h"

namespace qd {

class PageListView;
class LevelItemList;

// Pages of level buttons: the level files plus one "COMING\nSOON" slot, twelve to a page. A
// swipe turns at most one page; a rest before the release snaps to the nearest page.
class LevelScrollView : public Component {
public:
    static constexpr int OnePageCount = 12;
    static constexpr const char* kComingSoon = "COMING\nSOON";

    const char* TypeName() const override { return "LevelScrollView"; }
    void Load(const nlohmann::json& f) override;
    std::unique_ptr<Component> Clone() const override;
    void Awake() override { Init(); }
    // Takes the list view on this node and sets it up, once; safe before Awake.
    void Init();

    // Page arithmetic of level L (from 1): its page number from 1, and its page index from 0.
    static int GetCurrentIdMap2Page(int level);
    static int GetCurrentIdMap2PageIndex(int level);

    // Counts the level files again and redraws every shown page.
    void RefreshPages();
    // Shows the page of `level` at once.
    void JumpToLevel(int level);
    // An animated turn to `index`, unless the view rests elsewhere than on a page or on it already.
    void OnDotClicked(int index);

    // The page item of index `page` while it is shown, else null.
    LevelItemList* ShownPage(int page) const;

    PageListView* mPageListView = nullptr;
    int pageFactor = 30;
    int mTotalPageCount = 0;
    int currentPageIndex = 0;
    int totalLevelCount = 0;

private:
    bool OnGetItemByIndex(int page, Node& item);
    void OnEndDrag();
    void OnNearestChanged(int page);
    bool inited_ = false;
};

// One page dot: `enableImg` ("Dot") the selected look, `disableImg` ("Off") the unselected one.
class DotItemList : public Component {
public:
    enum class State { Selected, Unselected, Hidden };
    const char* TypeName() const override { return "DotItemList"; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DotItemList>(); }
    void Show(State state);

    Node* disableImg = nullptr;
    Node* enableImg = nullptr;
};
const char* DotStateName(DotItemList::State state);

// The page dots: one per page of whole level files plus one before and one after, which show
// only while there is a page that way. The strip keeps the current page's dot in its middle.
class DotScrollview : public Component {
public:
    static constexpr int OnePageCount = 12;

    const char* TypeName() const override { return "DotScrollview"; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<DotScrollview>(); }
    void Awake() override { Init(); }
    void Init();

    // Counts the dots again from the level files and from the page list it follows.
    void RefreshDots();
    // Redraws the shown dots and moves the strip to `page`'s dot (animated or at once).
    void Follow(int page, bool animate);
    DotItemList::State DotState(int index) const;

    PageListView* mPageListView = nullptr;
    LevelScrollView* mLevelScrollView = nullptr;
    int pageFactor = 30;
    int mTotalPageCount = 0;
    int currentPageIndex = 0;
    int totalLevelCount = 0;

private:
    bool inited_ = false;
};

}  // namespace qd
