#include "screens/panel_level_list/panel_level_list.h"

#include <string>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "screens/panel_level_list/level_scroll_view.h"
#include "screens/panel_start/panel_start.h"

namespace qd {

void Panel_LevelList::OnInit() {
    Node* sv = node()->Find("BG/SVRoot");
    m_LevelScrollView = sv ? sv->GetComponent<LevelScrollView>() : nullptr;
    Node* dots = node()->Find("BG/DotRoot");
    m_DotScrollview = dots ? dots->GetComponent<DotScrollview>() : nullptr;
    m_LeftBtn = node()->Find("BG/LeftBtn");
    m_RightBtn = node()->Find("BG/RightBtn");
    if (Node* label = node()->Find("BG/PageText")) m_PageText = label->GetComponent<Text>();
    if (!m_LevelScrollView) log::Error("Panel_LevelList: no LevelScrollView on \"BG/SVRoot\"");
    if (!m_DotScrollview) log::Error("Panel_LevelList: no DotScrollview on \"BG/DotRoot\"");
    if (!m_LeftBtn || !m_RightBtn)
        log::Error("Panel_LevelList: \"BG/LeftBtn\" or \"BG/RightBtn\" is missing");
    if (!m_PageText) log::Error("Panel_LevelList: the page number \"BG/PageText\" is missing");
    if (m_DotScrollview) m_DotScrollview->mLevelScrollView = m_LevelScrollView;
    NodeRef self(node());
    GameResponse::Instance().OnLevelListPageChange.Add([self, this](int page) {
        if (self) OnPageChange(page);
    });
}

// After the activation, so the list views have woken and draw the right page in the first frame.
void Panel_LevelList::OnShow(const UIWindowContextData*) {
    if (!m_LevelScrollView) return;
    // The order matters: the pages are counted again first, then the jump picks a page among them,
    // and the dots follow last.
    m_LevelScrollView->RefreshPages();
    if (m_DotScrollview) m_DotScrollview->RefreshDots();
    m_LevelScrollView->JumpToLevel(PlayerDataMgr::Instance().UserData().levelID);
    if (m_DotScrollview) m_DotScrollview->Follow(m_LevelScrollView->currentPageIndex, false);
}

void Panel_LevelList::OnClickCollider(Node* button) {
    const std::string& name = button->name;
    if (name == "BackBtn") {
        UIManager::Instance().ShowWindow<Panel_Start>();
        Hide();
    } else if (name == "LeftBtn" && m_LevelScrollView) {
        if (m_LevelScrollView->currentPageIndex > 0)
            m_LevelScrollView->OnDotClicked(m_LevelScrollView->currentPageIndex - 1);
    } else if (name == "RightBtn" && m_LevelScrollView) {
        // With 3 pages the last index is 2: from page 1 the click turns to 2, and on page 2 the
        // test 2 < 2 fails, so nothing happens.
        if (m_LevelScrollView->currentPageIndex < m_LevelScrollView->mTotalPageCount - 1)
            m_LevelScrollView->OnDotClicked(m_LevelScrollView->currentPageIndex + 1);
    }
}

void Panel_LevelList::OnAndroidBackDown() {
    Node* back = node()->Find("BackBtn");
    Button* b = back ? back->GetComponent<Button>() : nullptr;
    // Clicks the button instead of calling Hide, so the back key does nothing while the button is
    // hidden or not interactable.
    if (b && back->ActiveInHierarchy() && b->IsInteractable()) b->Click();
}

void Panel_LevelList::OnPageChange(int page) {
    if (!m_LevelScrollView) return;
    // The dots show only a few pages at a time; the number says where among all of them.
    if (m_PageText)
        m_PageText->text =
            std::to_string(page + 1) + " / " + std::to_string(m_LevelScrollView->mTotalPageCount);
    if (!m_LeftBtn || !m_RightBtn) return;
    // Each arrow only where there is a page that way: a single page shows neither.
    m_LeftBtn->SetActive(page > 0);
    m_RightBtn->SetActive(page < m_LevelScrollView->mTotalPageCount - 1);
}

}  // namespace qd
