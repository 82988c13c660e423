// The coin window: the free daily gift, claimable once a calendar day, and coins for a rewarded
// video. Where it was opened from and why only label its analytics events.
#pragma once

#include <string>

#include "screens/simple_window.h"

namespace qd {

class Button;
class Text;

class Panel_Coin : public SimpleWindow<Panel_Coin, UIWindowType::Popup, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_Coin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Coin/Panel_Coin";

    void OnInit() override;
    void OnBeforeShow(const UIWindowContextData* data) override;
    void OnClickBgMask() override;
    void OnClickCollider(Node* button) override;

    std::string uifrom = "home";
    std::string needfrom = "gold";
    Button* ClaimBtn = nullptr;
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
    void ShowCoin();
    void OnClaim();
    void OnFreeVideo();
    // Coins fly from an element of this window to the balance, each raising the coin update.
    void FlyCoins(Node* from, int coins);
};

}  // namespace qd
