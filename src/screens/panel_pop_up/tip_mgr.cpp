/*
 * Opens and hides the two pop-up windows through the UI manager, with the kind written into the
 * bag they receive. Only the game-over opener treats a window already on screen differently, by
 * refilling it directly.
 */
#include "screens/panel_pop_up/tip_mgr.h"

#include "framework/ui/ui_manager.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"

namespace qd {

namespace {
// The bag of an opening: the caller's, or else the opener's own; the kind goes under "tipType".
UIWindowContextData& BagFor(UIWindowContextData* data, UIWindowContextData& own, CommonTipType tipType) {
    // The bag is changed in place, so a caller's bag also gets the kind. The opener's own bag
    // lives on between openings: other values put into it stay until they are replaced.
    UIWindowContextData& bag = data ? *data : own;
    bag.Set("tipType", tipType);
    return bag;
}
}  // namespace

UIWindowContextData& GameOverTipMgr::customData() {
    static UIWindowContextData bag;
    return bag;
}

void GameOverTipMgr::ShowTip(CommonTipType tipType, UIWindowContextData* data) {
    UIWindowContextData& bag = BagFor(data, customData(), tipType);
    UIManager& ui = UIManager::Instance();
    if (ui.IsWindowShown<Panel_GameOverPopUp>()) {
        // This is how the declined revival offer turns into the failure item without the window
        // closing in between.
        if (auto* window = ui.GetWindow<Panel_GameOverPopUp>()) window->ShowPopUp(&bag);
        return;
    }
    ui.ShowWindow<Panel_GameOverPopUp>(&bag);
}

void GameOverTipMgr::Hide() { UIManager::Instance().HideWindow<Panel_GameOverPopUp>(); }

UIWindowContextData& TipMgr::customData() {
    static UIWindowContextData bag;
    return bag;
}

void TipMgr::ShowTip(CommonTipType tipType, UIWindowContextData* data) {
    UIManager::Instance().ShowWindow<Panel_PopUp>(&BagFor(data, customData(), tipType));
}

void TipMgr::Hide() { UIManager::Instance().HideWindow<Panel_PopUp>(); }

}  // namespace qd
