#include "screens/panel_skin/skin_mgr.h"

#include "context/game_flow.h"
#include "context/game_response.h"
#include "engine/components.h"

namespace qd {

void SkinMgr::OnInit() {
    GameResponse::Instance().OnSkinItemInit.Add([this](ISkin* item) {
        auto* c = dynamic_cast<Component*>(item);
        if (!c || !c->node()) return;
        items_.push_back(item);
        nodes_.emplace_back(c->node());
    });
}

void SkinMgr::ChangeSkin(int skinID) {
    for (size_t i = 0; i < items_.size(); ++i)
        if (nodes_[i]) items_[i]->ChangeSkin(skinID);
    if (IGameFlow* flow = GameFlow()) flow->ChangeSkin(skinID);
}

}  // namespace qd
