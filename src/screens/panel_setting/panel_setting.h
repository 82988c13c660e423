// The Setting window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Setting : public SimpleWindow<Panel_Setting, UIWindowType::Normal2, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_Setting";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Setting/Panel_Setting";
};

}  // namespace qd
