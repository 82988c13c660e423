// The PopUp window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_PopUp : public SimpleWindow<Panel_PopUp, UIWindowType::Popup, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_PopUp";
    static constexpr const char* kResPath = "UIPrefabs/Panel_PopUp/Panel_PopUp";
};

}  // namespace qd
