// The skin window: two cards, the chosen one framed; choosing the other re-skins the game at once
// and the record keeps the choice for the next start.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Skin : public SimpleWindow<Panel_Skin, UIWindowType::Popup, UIWindowBgMaskMode::Normal> {
public:
    static constexpr const char* kName = "Panel_Skin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Skin/Panel_Skin";

    void OnInit() override;
    void OnClickBgMask() override;
    void OnClickCollider(Node* button) override;
    void TryChangeSkin();

    int currentSkinID = 0;
    Node* SelectedImg1 = nullptr;
    Node* SelectedImg2 = nullptr;

private:
    void ShowMarks();
};

}  // namespace qd
