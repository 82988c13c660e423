// The in-game screen over the board: the level number, the coin balance, the level's target slots
// with their remaining counts, and the two props with their prices (the hammer, dragged from its
// button onto the board, and the change of the tray's shapes). The target slots stand just above
// the board on every screen shape, however tall.
#pragma once

#include "data/localization.h"
#include "screens/panel_game/item_target.h"
#include "screens/simple_window.h"

namespace qd {

struct PointerEventData;

class Panel_Game : public SimpleWindow<Panel_Game, UIWindowType::Normal, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_Game";
    static constexpr const char* kResPath = "UIPrefabs/Panel_Game/Panel_Game";
    static constexpr int maxItemCount = TargetSlots::maxItemCount;
    // The hammer hangs this far above the finger, so the finger does not hide what it breaks.
    static constexpr float kHammerAboveFinger = 2.0f;
    // The target slots' lower edge stands this far above the board's top row of cells, counted
    // from half a cell pitch above their centres (world units).
    static constexpr float kTargetsAboveBoard = 0.21f;

    void OnInit() override;
    void OnInitEnd() override;
    void OnBeforeShow(const UIWindowContextData* data) override;
    void OnClickCollider(Node* button) override;
    void OnWindowLateUpdate() override { KeepTargetsOverBoard(); }

    void OnInitItemTarget() { slots.OnInitItemTarget(); }
    // Flies a copy of an item that left the board into its target's counter.
    void OnMoveItemToTargetPos(ItemType type, const Node& item);
    void OnMoveCoinToTargetPos(int coins, Vec3 worldPos);
    void OnItemTargetScaleAction();
    void RefreshLevelText();
    // Shows the balance, less the coins still flying to the counter.
    void RefreshCoinText();
    // The prop buttons take presses only while the level is being played.
    void RefreshProps();
    // Moves "Target" to its place over the board (never into the top bar). The bar is anchored to
    // the top of the screen and the board to its middle, so on a taller screen the two part.
    void KeepTargetsOverBoard();

    // The hammer's pointer events.
    void OnHammerDown(Vec2 screen);
    void OnHammerMove(Vec2 screen);
    void OnHammerUp(Vec2 screen);

    TargetSlots slots;
    Node* hammerBtn = nullptr;
    Node* regenerateBtn = nullptr;
    NodeRef hammerTrans;
    bool dragHammer = false;
    LocalizationText* m_levelText = nullptr;
    Text* m_iconText = nullptr;
    Node* m_iconPos = nullptr;
    Text* m_hammerCoinText = nullptr;
    int hammerCoin = 0;
    Text* m_regenerateCoinText = nullptr;
    int regenerateCoin = 0;

private:
    void MoveHammer(Vec2 screen);
    void HammerTrigger(Vec2 screen);
};

}  // namespace qd
