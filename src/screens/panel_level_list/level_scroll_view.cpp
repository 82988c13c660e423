#include "screens/panel_level_list/level_scroll_view.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/ui/page_list_view.h"
#include "screens/panel_level_list/level_item.h"

namespace qd {

namespace {
// Without a file manager the count is 0, which leaves the list with only the coming-soon slot.
int LevelFileCount() {
    auto* files = MapFileMgr<LevelFile>::InstanceNotAutoCreate();
    return files ? static_cast<int>(files->allLevelFile.size()) : 0;
}
// Rounds up: 20 slots at 9 a page give (20 + 8) / 9 = 3 pages, and 0 slots give none.
int PagesFor(int slots, int perPage) { return (std::max(0, slots) + perPage - 1) / perPage; }
}  // namespace

// ---- pages

void LevelScrollView::Load(const nlohmann::json& f) { prefab::Read(f, "pageFactor", pageFactor); }

std::unique_ptr<Component> LevelScrollView::Clone() const {
    auto c = std::make_unique<LevelScrollView>();
    c->pageFactor = pageFactor;
    return c;
}

int LevelScrollView::GetCurrentIdMap2Page(int level) { return PagesFor(level, OnePageCount); }

// Levels count from 1 and pages from 0, so level 1 is on page 0; level 0 would give -1, which
// JumpToLevel clamps.
int LevelScrollView::GetCurrentIdMap2PageIndex(int level) { return GetCurrentIdMap2Page(level) - 1; }

void LevelScrollView::Init() {
    if (inited_) return;
    inited_ = true;
    mPageListView = node()->GetComponent<PageListView>();
    if (!mPageListView) {
        log::Error("LevelScrollView \"{}\": no PageListView on the node", node()->Path());
        return;
    }
    // Only the swipe rule below turns pages on a release.
    mPageListView->snapSpeedThreshold = 99999;
    mPageListView->onGetItemByIndex = [this](int page, Node& item, bool) {
        return OnGetItemByIndex(page, item);
    };
    mPageListView->onEndDrag = [this](const PointerEventData&) { OnEndDrag(); };
    mPageListView->onNearestChanged = [this](int page) { OnNearestChanged(page); };
}

void LevelScrollView::RefreshPages() {
    Init();
    totalLevelCount = LevelFileCount() + 1;
    mTotalPageCount = PagesFor(totalLevelCount, OnePageCount);
    if (mPageListView) mPageListView->SetItemCount(mTotalPageCount);
}

// RefreshPages must have run, since the clamp uses mTotalPageCount: while that is 0, any level
// lands on page 0.
void LevelScrollView::JumpToLevel(int level) {
    Init();
    if (!mPageListView) return;
    mPageListView->JumpTo(std::clamp(GetCurrentIdMap2PageIndex(level), 0, std::max(0, mTotalPageCount - 1)));
    mPageListView->FinishSnap();
    // A showing on the page already reached still tells the arrows and the dots.
    GameResponse::Instance().OnLevelListPageChange.Raise(currentPageIndex);
}

void LevelScrollView::OnDotClicked(int index) {
    // The index counts pages, as currentPageIndex does, not positions in the strip, which are one
    // higher.
    if (!mPageListView) return;
    if (currentPageIndex >= 0 && currentPageIndex < mTotalPageCount && currentPageIndex != index)
        mPageListView->SnapTo(index);
}

LevelItemList* LevelScrollView::ShownPage(int page) const {
    Node* item = mPageListView ? mPageListView->ShownItem(page) : nullptr;
    return item ? item->GetComponent<LevelItemList>() : nullptr;
}

bool LevelScrollView::OnGetItemByIndex(int page, Node& item) {
    if (page < 0 || page >= mTotalPageCount) return false;
    auto* list = item.GetComponent<LevelItemList>();
    if (!list) {
        log::Error("LevelScrollView: the page template has no LevelItemList");
        return false;
    }
    list->Fill(OnePageCount);
    IGameFlow* flow = GameFlow();
    const int perPage = static_cast<int>(list->m_levelItems.size());
    for (int i = 0; i < perPage; ++i) {
        LevelItem* b = list->m_levelItems[static_cast<size_t>(i)];
        const int level = page * perPage + i + 1;
        if (level > totalLevelCount) {
            for (int j = i; j < perPage; ++j)
                list->m_levelItems[static_cast<size_t>(j)]->node()->SetActive(false);
            break;
        }
        b->node()->SetActive(true);
        const bool last = level == totalLevelCount;
        const bool open = last || (flow && flow->IsLevelUnLock(level));
        if (b->itemBtn) b->itemBtn->interactable = open && !last;
        if (b->DisableImg) b->DisableImg->SetActive(!open);
        b->SetText(last ? kComingSoon : std::to_string(level), last);
        const PlayerDataMgr* progress = PlayerDataMgr::InstanceNotAutoCreate();
        b->ShowStars(!last && progress ? progress->BestStars(level) : 0);
        if (b->NowFlag) b->NowFlag->SetActive(!last && flow && flow->IsPlayingLevel(level));
        b->node()->name = last ? "ComingSoon" : "Level" + std::to_string(level);
        if (!last) b->levelID = level;
    }
    return true;
}

void LevelScrollView::OnEndDrag() {
    PageListView* v = mPageListView;
    const int k = v->NearestItemIndex();
    if (k < 0 || !v->ShownItem(k)) {
        v->StopMotion();
        return;
    }
    const float speed = v->Velocity();
    int target = k;
    // A fast swipe turns the page only if the nearest page is not still arriving at its resting
    // place. With positive speed and k = 2, x = 30 goes to page 1, while x = -40 stays on 2;
    // negative speed mirrors this.
    if (std::fabs(speed) >= static_cast<float>(pageFactor)) {
        const float x = v->ItemLeftInViewport(k);
        if (speed > 0 && x >= 0) target = k - 1;
        if (speed < 0 && x <= 0) target = k + 1;
    }
    v->SnapTo(std::clamp(target, 0, std::max(0, mTotalPageCount - 1)));
}

void LevelScrollView::OnNearestChanged(int page) {
    // Stored before the event, because DotState reads currentPageIndex rather than the page that
    // was sent.
    currentPageIndex = page;
    GameResponse::Instance().OnLevelListPageChange.Raise(page);
}

// ---- dots

const char* DotStateName(DotItemList::State state) {
    switch (state) {
        case DotItemList::State::Selected: return "selected";
        case DotItemList::State::Unselected: return "unselected";
        case DotItemList::State::Hidden: break;
    }
    return "hidden";
}

// Hidden switches both pictures off but leaves the node itself alone, so the dot keeps its place
// in the strip.
void DotItemList::Show(State state) {
    if (!enableImg) enableImg = node()->Find("Dot");
    if (!disableImg) disableImg = node()->Find("Off");
    // The unselected look replaces the dot rather than covering it: the gold would show through.
    if (enableImg) enableImg->SetActive(state == State::Selected);
    if (disableImg) disableImg->SetActive(state == State::Unselected);
}

void DotScrollview::Init() {
    if (inited_) return;
    inited_ = true;
    mPageListView = node()->GetComponent<PageListView>();
    if (!mPageListView) {
        log::Error("DotScrollview \"{}\": no PageListView on the node", node()->Path());
        return;
    }
    mPageListView->snapSpeedThreshold = 99999;
    mPageListView->onGetItemByIndex = [this](int index, Node& item, bool) {
        auto* dot = item.GetComponent<DotItemList>();
        if (!dot) return false;
        dot->Show(DotState(index));
        return true;
    };
    // Its own snap only records where it rests.
    mPageListView->onNearestChanged = [this](int index) { currentPageIndex = index; };
    NodeRef self(node());
    GameResponse::Instance().OnLevelListPageChange.Add([self, this](int page) {
        if (self) Follow(page, true);
    });
}

void DotScrollview::RefreshDots() {
    Init();
    totalLevelCount = LevelFileCount();
    // Two more than the pages of real levels, one extra dot at either end: 20 levels at 9 a page
    // give 3 + 2 = 5 dots.
    mTotalPageCount = PagesFor(totalLevelCount, OnePageCount) + 2;
    if (mPageListView) mPageListView->SetItemCount(mTotalPageCount);
}

DotItemList::State DotScrollview::DotState(int index) const {
    const int page = mLevelScrollView ? mLevelScrollView->currentPageIndex : 0;
    const int pages = mLevelScrollView ? mLevelScrollView->mTotalPageCount : 0;
    // The current page's dot wins over the end rule: with whole pages of level files the
    // "COMING SOON" page's dot is the last one, and it must still show where the player is.
    if (index == page + 1) return DotItemList::State::Selected;
    // With 5 dots for 3 pages, page 0 selects dot 1 and hides dot 0, while page 2 selects dot 3
    // and hides dot 4.
    if (index == 0 && page <= 0) return DotItemList::State::Hidden;
    if (index == mTotalPageCount - 1 && page >= pages - 1) return DotItemList::State::Hidden;
    return DotItemList::State::Unselected;
}

void DotScrollview::Follow(int page, bool animate) {
    Init();
    if (!mPageListView) return;
    // A dot's look depends on the current page, so the shown dots are refreshed as well as the
    // strip being moved.
    mPageListView->RefreshShownItems();
    // Centring the dot after the page's (the strip starts with the extra dot) keeps the current
    // page's dot in the middle of the strip.
    if (animate && !node()->ActiveInHierarchy()) animate = false;
    if (animate)
        mPageListView->SnapTo(page + 1);
    else
        mPageListView->JumpTo(page + 1);
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::LevelScrollView)
QD_REGISTER_COMPONENT(qd::DotItemList)
QD_REGISTER_COMPONENT(qd::DotScrollview)
