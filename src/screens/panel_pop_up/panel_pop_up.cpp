#include "screens/panel_pop_up/panel_pop_up.h"

#include <vector>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "screens/back_key.h"
#include "screens/coin_flight.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"

namespace qd {

void Panel_PopUp::OnInitProperty(UIWindowProperty& p) {
    p.windowType = UIWindowType::Popup;
    p.bgMaskMode = UIWindowBgMaskMode::Black;
}

void Panel_PopUp::OnInit() {
    std::vector<IPopUp*> items;
    node()->GetComponentsInChildren<IPopUp>(items, true);
    for (IPopUp* item : items) {
        // Setup runs before the item is hidden or used. Of two items with the same kind the later
        // one takes the map entry; the earlier gets no further calls.
        item->Setup();
        allPopUpDict[item->GetTipType()] = item;
        item->Show(false);
    }
}

void Panel_PopUp::OnInitEnd() {
    for (auto& [type, item] : allPopUpDict) item->OnCreate();
}

void Panel_PopUp::OnAndroidBackDown() {
    if (auto* item = dynamic_cast<Component*>(Current())) PressBackKeyButton(*item->node());
}

IPopUp* Panel_PopUp::Current() const {
    auto it = allPopUpDict.find(currentTipType);
    return it == allPopUpDict.end() ? nullptr : it->second;
}

void Panel_PopUp::ShowPopUp(const UIWindowContextData* showData) {
    // A bag without a kind shows the last kind again. Before any was set that is None, which ends
    // in the error below unless an item answers to None.
    if (showData)
        if (auto type = showData->GetAs<CommonTipType>("tipType")) currentTipType = *type;
    if (IPopUp* item = Current())
        item->OnBeforShow(showData);
    else
        log::Error("{}: no pop-up item of kind {}", TypeName(), CommonTipTypeName(currentTipType));
}

void Panel_PopUp::OnBeforeHide(const UIWindowContextData*) {
    // Hides all items, not just the current one, because a switch of kind leaves the former item
    // active.
    for (auto& [type, item] : allPopUpDict) item->Show(false);
}

void Panel_PopUp::OnClickCollider(Node* go) {
    if (IPopUp* item = Current()) item->OnClickCollider(go);
}

void Panel_GameOverPopUp::OnInit() {
    Panel_PopUp::OnInit();
    if (Node* n = node()->Find("CoinBtn/Text")) coinText = n->GetComponent<Text>();
    if (!coinText) log::Error("Panel_GameOverPopUp: \"CoinBtn/Text\" is missing");
    NodeRef self(node());
    GameResponse::Instance().OnCoinUpdate.Add([self, this] {
        if (self) OnCoinUpdate();
    });
    // The event reports only later changes, so the first balance is written here.
    OnCoinUpdate();
}

void Panel_GameOverPopUp::OnCoinUpdate() {
    if (coinText) coinText->text = std::to_string(CoinsInFlight::ShownBalance());
}

}  // namespace qd
