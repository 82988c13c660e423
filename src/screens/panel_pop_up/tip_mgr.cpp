#include "screens/panel_pop_up/tip_mgr.h"

#include "framework/ui/ui_manager.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"

namespace qd {

namespace {
UIWindowContextData TipBag(CommonTipType type) {
    UIWindowContextData bag;
    bag.Set("type", type);
    return bag;
}
}  // namespace

void GameOverTipMgr::ShowTip(CommonTipType type) {
    const UIWindowContextData bag = TipBag(type);
    UIManager::Instance().ShowWindow<Panel_GameOverPopUp>(&bag);
}

void GameOverTipMgr::Hide() { UIManager::Instance().HideWindow<Panel_GameOverPopUp>(); }

void TipMgr::ShowTip(CommonTipType type) {
    const UIWindowContextData bag = TipBag(type);
    UIManager::Instance().ShowWindow<Panel_PopUp>(&bag);
}

void TipMgr::Hide() { UIManager::Instance().HideWindow<Panel_PopUp>(); }

}  // namespace qd
