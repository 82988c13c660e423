// The GameOverPopUp window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_GameOverPopUp : public SimpleWindow<Panel_GameOverPopUp, UIWindowType::Popup, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_GameOverPopUp";
    static constexpr const char* kResPath = "UIPrefabs/Panel_PopUp/Panel_GameOverPopUp";
};

}  // namespace qd
