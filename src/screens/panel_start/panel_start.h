// The home screen: the coin balance, the play button labelled with the level to play, and the
// ways to the level list, the coin window and the settings. Offers the daily gift on showing.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class LocalizationText;
class Text;

class Panel_Start : public SimpleWindow<Panel_Start, UIWindowType::Normal2, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Start";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Start/Panel_Start";

    void OnInit() override;
    void OnBeforeShow(const UIWindowContextData* data) override;
    void OnClickCollider(Node* button) override;

    Text* iconText = nullptr;
    LocalizationText* levelText = nullptr;

private:
    void RegisterEvent();
    void ShowCoin();
};

}  // namespace qd
