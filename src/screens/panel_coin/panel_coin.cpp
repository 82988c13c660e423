#include "screens/panel_coin/panel_coin.h"

#include <any>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "context/game_tool.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "screens/coin_flight.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "services/ad_mgr.h"
#include "services/event_manager.h"

namespace qd {

namespace {
Text* TextAt(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    if (!n) log::Error("Panel_Coin: \"{}\" is missing", path);
    return n ? n->GetComponent<Text>() : nullptr;
}

}  // namespace

void Panel_Coin::OnInit() {
    Node* bg = node()->Find("BG");
    if (!bg) log::Error("Panel_Coin: the plate \"BG\" is missing");
    if (Node* claim = bg ? bg->Find("ItemFree/CoinClaimBtn") : nullptr)
        ClaimBtn = claim->GetComponent<Button>();
    ClaimIconText = TextAt(bg, "ItemFree/Coin/CoinText");
    FreeIconText = TextAt(bg, "ItemVideo/Coin/CoinText");
    CoinText = TextAt(node(), "CoinBtn/Text");
    CoinPos = node()->Find("CoinBtn/CoinPos");
    claimCoinPos = bg ? bg->Find("ItemFree/Coin") : nullptr;
    freeCoinPos = bg ? bg->Find("ItemVideo/Coin") : nullptr;
    if (const Table* t = ExcelConfig::Instance().Config(); t && !t->GoldData.empty()) {
        freeCoin = t->GetGoldData().Gold_perAD;
        claimCoin = t->GetGoldData().Gold_Day;
    }
    if (ClaimIconText) ClaimIconText->text = std::to_string(claimCoin);
    if (FreeIconText) FreeIconText->text = std::to_string(freeCoin);
    RegisterEvent();
}

void Panel_Coin::RegisterEvent() {
    NodeRef self(node());
    GameResponse::Instance().OnCoinUpdate.Add([self, this] {
        if (self) ShowCoin();
    });
}

void Panel_Coin::ShowCoin() {
    if (CoinText) CoinText->text = std::to_string(PlayerDataMgr::Instance().UserData().coin);
}

void Panel_Coin::OnBeforeShow(const UIWindowContextData* data) {
    IGameFlow* flow = GameFlow();
    if (ClaimBtn) ClaimBtn->interactable = flow && flow->IsCanClaimCoin();
    if (data) {
        if (auto v = data->GetAs<std::string>("needfrom")) needfrom = *v;
        if (auto v = data->GetAs<std::string>("uifrom")) uifrom = *v;
    }
    ShowCoin();
}

void Panel_Coin::OnClickBgMask() { Hide(); }

void Panel_Coin::OnClickCollider(Node* button) {
    const std::string& name = button->name;
    if (name == "CoinClaimBtn")
        OnClaim();
    else if (name == "CoinFreeBtn")
        OnFreeVideo();
    else if (name == "CloseBtn")
        Hide();
}

void Panel_Coin::OnClaim() {
    IGameFlow* flow = GameFlow();
    if (flow && flow->IsCanClaimCoin()) {
        PlayerDataMgr::Instance().ClaimDailyCoins(claimCoin, GameTool::GetCurrentTimeUnix());
        if (ClaimBtn) ClaimBtn->interactable = false;
        FlyCoins(claimCoinPos, claimCoin);
    }
    EventManager::GoldGet(uifrom);
}

void Panel_Coin::OnFreeVideo() {
    EventManager::VideoClick(needfrom);
    if (!AdMgr::IsCanPlayVideo()) {
        TipMgr::ShowTip(CommonTipType::JustTip);
        EventManager::VideoNotReady(needfrom);
        return;
    }
    NodeRef self(node());
    AdMgr::ShowRewardVideo({}, [self, this](bool rewarded) {
        if (!rewarded || !self) return;
        PlayerDataMgr::Instance().EarnCoins(freeCoin);
        FlyCoins(freeCoinPos, freeCoin);
        EventManager::VideoReward(needfrom);
    });
}

void Panel_Coin::FlyCoins(Node* from, int coins) {
    // One coin flies for every ten; the balance is booked already and the landings show it.
    FlyRewardCoins(from, CoinPos, coins / 10);
}

}  // namespace qd
