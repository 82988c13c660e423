// The Tutorial window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Tutorial : public SimpleWindow<Panel_Tutorial, UIWindowType::Top, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Tutorial";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Tutorial/Panel_Tutorial";
};

}  // namespace qd
