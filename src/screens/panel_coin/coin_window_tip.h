// Opens the coin window, telling it where it was opened from and why coins are needed (both only
// label its analytics events).
#pragma once

#include "context/types.h"

namespace qd {

struct CoinWindowTip {
    // Ignored while the coin window is shown.
    static void ShowTip(UiPosition uifrom, AdNeedType needfrom);
};

}  // namespace qd
