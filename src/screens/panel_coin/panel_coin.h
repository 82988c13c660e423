// The coin window: the free daily gift, claimable once a calendar day, and coins for a rewarded
// video. Where it was opened from and why only label its analytics events. Once the gift is taken
// the window says when the next one comes, counting down while it is shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "context/local_clock.h"
#include "data/localization.h"

#include "screens/simple_window.h"

namespace qd {

class Button;
class Text;

// How long after `now` the gift claimed at `claimUnix` (local-clock seconds) can be claimed again:
// at the start of the calendar day after the claim's. Zero or less once it can.
std::chrono::seconds NextGiftIn(int64_t claimUnix, LocalTime now);
// "Next gift in" over "5 h 12 min" in the current language; the minutes are rounded up, and under
// an hour only they are given.
std::string NextGiftText(std::chrono::seconds left);

class Panel_Coin : public SimpleWindow<Panel_Coin, UIWindowType::Popup, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_Coin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Coin/Panel_Coin";

    void OnInit() override;
    void OnBeforeShow(const UIWindowContextData* data) override;
    // Keeps the wait for the next gift current, and brings the claim back when its day comes.
    void OnWindowUpdate() override;
    void OnClickBgMask() override;
    void OnClickCollider(Node* button) override;

    std::string uifrom = "home";
    std::string needfrom = "gold";
    Button* ClaimBtn = nullptr;
    Text* NextGift = nullptr;  // "ItemFree/NextGift": in the claim button's place once it is used
    Text* ClaimIconText = nullptr;
    Text* FreeIconText = nullptr;
    Text* CoinText = nullptr;
    Node* CoinPos = nullptr;
    Node* claimCoinPos = nullptr;
    Node* freeCoinPos = nullptr;
    int freeCoin = 0;
    int claimCoin = 0;

private:
    void RegisterEvent();
    // The claim button while the gift can be taken, else the wait for the next one.
    void ShowClaimState();
    void ShowCoin();
    void OnClaim();
    void OnFreeVideo();
    // Coins fly from an element of this window to the balance, each raising the coin update.
    void FlyCoins(Node* from, int coins);

    LocalTime checkedAt_{};  // the clock second the claim state was last shown for
    std::string shownWait_;  // the wait's text as last shown
    LanguageName shownLanguage_{};
};

}  // namespace qd
