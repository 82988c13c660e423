// The game-over window: the success, out-of-moves and failure items over the finished board, and
// the coin balance, which follows every coin update.
#pragma once

#include "screens/panel_pop_up/panel_pop_up.h"

namespace qd {

class Panel_GameOverPopUp : public Panel_PopUp {
public:
    static constexpr const char* kName = "Panel_GameOverPopUp";
    static constexpr const char* kResPath = "UIPrefabs/Panel_PopUp/Panel_GameOverPopUp";

    const char* TypeName() const override { return kName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Panel_GameOverPopUp>(); }

    void OnInit() override;
    void OnCoinUpdate();

    Text* coinText = nullptr;
};

}  // namespace qd
