/*
 * Keeps the list of announced skin items and passes a skin change on to them. OnInit must run
 * before items announce themselves, or they are not listed. Each entry pairs the item with a
 * reference to its node, which tells whether the item still exists.
 */
#include "screens/panel_skin/skin_mgr.h"

#include <algorithm>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "engine/components.h"
#include "engine/log.h"

namespace qd {

void SkinMgr::OnInit() {
    GameResponse::Instance().OnSkinItemInit.Add([this](ISkin* item) { OnSkinItemInit(item); });
}

void SkinMgr::OnSkinItemInit(ISkin* item) {
    auto* c = dynamic_cast<Component*>(item);
    if (!c || !c->node()) return;
    if (std::any_of(m_runSkinItems.begin(), m_runSkinItems.end(),
                    [&](const Entry& e) { return e.item == item; }))
        return;
    m_runSkinItems.push_back({item, NodeRef(c->node())});
}

void SkinMgr::OnRemove(ISkin* item) {
    std::erase_if(m_runSkinItems, [&](const Entry& e) { return e.item == item; });
}

void SkinMgr::ChangeSkin(int ID) {
    applied_ = ID;
    // The board goes first because SkinBlockItem reads its sprites.
    if (IGameFlow* flow = GameFlow()) flow->ChangeSkin(ID);
    // Last registered first; a component may register another while it changes, so walk by index.
    for (size_t i = m_runSkinItems.size(); i-- > 0;) {
        // The item called before may have removed several entries, leaving i past the end.
        if (i >= m_runSkinItems.size()) continue;
        // The node is tested before the item pointer is used, since the item goes with its node.
        if (!m_runSkinItems[i].node) {
            log::Error("非法的SkinItme清除{}", i);
            m_runSkinItems.erase(m_runSkinItems.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        m_runSkinItems[i].item->ChangeSkin(ID);
    }
}

}  // namespace qd
