// The openers of the two pop-ups: each shows its window with a bag naming the pop-up kind.
#pragma once

#include "context/types.h"

namespace qd {

struct GameOverTipMgr {
    // Shows Panel_GameOverPopUp for a success, out-of-moves or fail tip.
    static void ShowTip(CommonTipType type);
    static void Hide();
};

struct TipMgr {
    // Shows Panel_PopUp for a plain tip.
    static void ShowTip(CommonTipType type);
    static void Hide();
};

}  // namespace qd
