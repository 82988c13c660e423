// The Skin window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Skin : public SimpleWindow<Panel_Skin, UIWindowType::Popup, UIWindowBgMaskMode::Normal> {
public:
    static constexpr const char* kName = "Panel_Skin";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Skin/Panel_Skin";
};

}  // namespace qd
