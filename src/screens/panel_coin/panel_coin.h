// The Coin window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Coin : public SimpleWindow<Panel_Coin, UIWindowType::Popup, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_Coin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Coin/Panel_Coin";
};

}  // namespace qd
