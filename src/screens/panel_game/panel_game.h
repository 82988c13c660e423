// The Game window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_Game : public SimpleWindow<Panel_Game, UIWindowType::Normal, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Game";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Game/Panel_Game";
};

}  // namespace qd
