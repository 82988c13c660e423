// The openers of the two pop-ups. Each keeps one bag for the openings that bring none and puts
// the pop-up kind under "tipType".
#pragma once

#include "context/types.h"
#include "framework/ui/window_context_data.h"

namespace qd {

struct GameOverTipMgr {
    // Shows Panel_GameOverPopUp with the kind; when it is shown already, it switches to the kind.
    static void ShowTip(CommonTipType tipType, UIWindowContextData* data = nullptr);
    static void Hide();
    static UIWindowContextData& customData();
};

struct TipMgr {
    // Shows Panel_PopUp with the kind; ignored while it is shown.
    static void ShowTip(CommonTipType tipType, UIWindowContextData* data = nullptr);
    static void Hide();
    static UIWindowContextData& customData();
};

}  // namespace qd
