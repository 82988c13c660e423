#include "screens/panel_start/panel_start.h"

#include <string>
#include <utility>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "screens/coin_flight.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_setting/setting_window_tip.h"
#include "services/event_manager.h"

namespace qd {

void Panel_Start::OnInit() {
    Node* coin = node()->Find("CoinBtn/Text");
    iconText = coin ? coin->GetComponent<Text>() : nullptr;
    Node* level = node()->Find("LevelBtn/Text");
    levelText = level ? level->GetComponent<LocalizationText>() : nullptr;
    if (!iconText) log::Error("Panel_Start: the coin text \"CoinBtn/Text\" is missing");
    if (!levelText) log::Error("Panel_Start: the level text \"LevelBtn/Text\" is missing");
    RegisterEvent();
}

void Panel_Start::RegisterEvent() {
    // The handler is not taken off the event here, so it tests this reference before it touches
    // the window, whose node may be gone by then.
    NodeRef self(node());
    GameResponse::Instance().OnCoinUpdate.Add([self, this] {
        if (self) ShowCoin();
    });
}

void Panel_Start::ShowCoin() {
    if (iconText) iconText->text = std::to_string(CoinsInFlight::ShownBalance());
}

void Panel_Start::OnBeforeShow(const UIWindowContextData*) {
    ShowCoin();
    if (levelText) {
        std::string append = " ";
        append += std::to_string(PlayerDataMgr::Instance().UserData().levelID);
        // The number travels as a suffix to the translated "LEVEL" text: levelID 7 appends " 7".
        // OnLocalLize comes after, so that it works with the new key and suffix.
        levelText->UpdateKeyAndAppend("LEVEL", std::move(append));
        levelText->OnLocalLize();
    }
    IGameFlow* flow = GameFlow();
    if (flow && flow->IsShowPopDailyCoinWindow() && flow->IsCanClaimCoin())
        CoinWindowTip::ShowTip(UiPosition::daily, AdNeedType::gold);
}

void Panel_Start::OnClickCollider(Node* button) {
    const std::string& name = button->name;
    UIManager& ui = UIManager::Instance();
    if (name == "LevelBtn") {
        // Copied before StartLevel, so the event below names the level that was started even if
        // the record moves on meanwhile.
        const int level = PlayerDataMgr::Instance().UserData().levelID;
        if (IGameFlow* flow = GameFlow()) flow->StartLevel(level);
        EventManager::GameStart(std::to_string(level), "home");
        Hide();
    } else if (name == "MenuBtn") {
        ui.ShowWindow<Panel_LevelList>();
        Hide();
    } else if (name == "CoinBtn") {
        CoinWindowTip::ShowTip(UiPosition::home, AdNeedType::gold);
        EventManager::GoldPop("home");
    } else if (name == "SettingBtn") {
        SettingWindowTip::ShowTip("home");
    }
}

}  // namespace qd
