// The Start window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Start : public SimpleWindow<Panel_Start, UIWindowType::Normal2, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Start";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Start/Panel_Start";
};

}  // namespace qd
