// Opens the settings window, telling it whether it was opened from home ("home") or from a level
// ("game").
#pragma once

#include <string>

namespace qd {

struct SettingWindowTip {
    static void ShowTip(const std::string& uitype);
};

}  // namespace qd
