// The level intro: over a darkening mask the goals panel drops in from above the screen, stays a
// second, then the window fades out and closes itself; 1.7 s of game time in all.
#pragma once

#include "screens/panel_game/item_target.h"
#include "screens/simple_window.h"

namespace qd {

class Panel_GameStart
    : public SimpleWindow<Panel_GameStart, UIWindowType::Normal2, UIWindowBgMaskMode::Black> {
public:
    static constexpr const char* kName = "Panel_GameStart";
    static constexpr const char* kResPath = "UIPrefabs/Panel_GameStart/Panel_GameStart";
    static constexpr int maxItemCount = TargetSlots::maxItemCount;

    void OnInit() override;
    void OnInitEnd() override;
    // The heights again; at rest the goals panel waits above the new top edge.
    void OnScreenResized() override;
    void OnAddBgMask(Node* mask) override;
    void OnAfterShow(const UIWindowContextData* data) override;
    void OnInitItemTarget() { slots.OnInitItemTarget(); }
    void ResetGoalsPos();

    CanvasGroup* m_canvasGroup = nullptr;
    float rectHeight = 0;
    float goalsHeight = 0;
    Node* goalsRoot = nullptr;
    TargetSlots slots;
};

}  // namespace qd
