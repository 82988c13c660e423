#include "screens/panel_coin/panel_coin.h"

#include <algorithm>
#include <any>
#include <charconv>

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
// A missing node, or a null root, is logged with its path, while a node that merely has no Text
// gives null silently.
Text* TextAt(Node* root, const char* path) {
    Node* n = root ? root->Find(path) : nullptr;
    if (!n) log::Error("Panel_Coin: \"{}\" is missing", path);
    return n ? n->GetComponent<Text>() : nullptr;
}

std::string Translated(const char* key) { return LocalizationMgr::Instance().GetString(key).value_or(key); }

// The text with "{0}" and "{1}" replaced by the two numbers.
std::string Fill(std::string text, int first, int second) {
    for (auto [mark, value] : {std::pair{"{0}", first}, std::pair{"{1}", second}})
        if (const size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, 3, std::to_string(value));
    return text;
}

}  // namespace

std::chrono::seconds NextGiftIn(int64_t claimUnix, LocalTime now) {
    using namespace std::chrono;
    const LocalTime claimed = GameTool::GetUnixDateTime(claimUnix);
    const LocalTime next = floor<days>(claimed) + days{1};
    return duration_cast<seconds>(next - now);
}

std::string NextGiftText(std::chrono::seconds left) {
    const int minutes = static_cast<int>(std::max<int64_t>(0, (left.count() + 59) / 60));
    const std::string wait = minutes >= 60
                                 ? Fill(Translated("Coin.InHoursMinutes"), minutes / 60, minutes % 60)
                                 : Fill(Translated("Coin.InMinutes"), minutes, 0);
    return Translated("Coin.NextGift") + "\n" + wait;
}

void Panel_Coin::OnInit() {
    Node* bg = node()->Find("BG");
    if (!bg) log::Error("Panel_Coin: the plate \"BG\" is missing");
    if (Node* claim = bg ? bg->Find("ItemFree/CoinClaimBtn") : nullptr)
        ClaimBtn = claim->GetComponent<Button>();
    NextGift = TextAt(bg, "ItemFree/NextGift");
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
    // The handler is held by the global event and may be called after this window's node is gone,
    // so the reference is tested before anything is reached through this.
    NodeRef self(node());
    GameResponse::Instance().OnCoinUpdate.Add([self, this] {
        if (self) ShowCoin();
    });
}

void Panel_Coin::ShowCoin() {
    if (CoinText) CoinText->text = std::to_string(CoinsInFlight::ShownBalance());
}

void Panel_Coin::ShowClaimState() {
    checkedAt_ = LocalClock::Instance().Now();
    IGameFlow* flow = GameFlow();
    const bool canClaim = flow && flow->IsCanClaimCoin();
    if (ClaimBtn) {
        ClaimBtn->interactable = canClaim;
        ClaimBtn->node()->SetActive(canClaim || !NextGift);
    }
    if (!NextGift) return;
    NextGift->node()->SetActive(!canClaim);
    if (canClaim) return;
    int64_t claimed = 0;
    const std::string& unix = PlayerDataMgr::Instance().UserData().claimCoinUnix;
    std::from_chars(unix.data(), unix.data() + unix.size(), claimed);
    std::string wait = NextGiftText(NextGiftIn(claimed, checkedAt_));
    const LanguageName language = LocalizationMgr::Instance().CurrentLanguage();
    if (wait != shownWait_ || language != shownLanguage_) {
        shownWait_ = std::move(wait);
        shownLanguage_ = language;
        NextGift->text = shownWait_;
    }
}

void Panel_Coin::OnWindowUpdate() {
    // Once a clock second is plenty for a wait counted in minutes; a new language at once.
    if (LocalClock::Instance().Now() != checkedAt_ ||
        (NextGift && NextGift->node()->activeSelf() &&
         LocalizationMgr::Instance().CurrentLanguage() != shownLanguage_))
        ShowClaimState();
}

void Panel_Coin::OnBeforeShow(const UIWindowContextData* data) {
    ShowClaimState();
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
        ShowClaimState();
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
    // One coin flies for every ten; the balance is booked already and counts up as they land.
    FlyRewardCoins(from, CoinPos, coins / 10, coins);
}

}  // namespace qd
