// The LevelList window. Its screen behaviour arrives with the screens; until then it shows its layout.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Panel_LevelList
    : public SimpleWindow<Panel_LevelList, UIWindowType::Normal2, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_LevelList";
    static constexpr const char* kResPath = "UIPrefabs/Panel_LevelList/Panel_LevelList";
};

}  // namespace qd
