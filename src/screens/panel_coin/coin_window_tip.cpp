#include "screens/panel_coin/coin_window_tip.h"

#include <string>

#include "context/game_flow.h"
#include "framework/ui/ui_manager.h"
#include "screens/panel_coin/panel_coin.h"

namespace qd {

void CoinWindowTip::ShowTip(UiPosition uifrom, AdNeedType needfrom) {
    // One bag for every opening, as the window keeps what a showing leaves out.
    static UIWindowContextData bag;
    bag.Set("uifrom", std::string(UiPositionName(uifrom)));
    bag.Set("needfrom", IGameFlow::ParseAdNeedType(needfrom));
    UIManager::Instance().ShowWindow<Panel_Coin>(&bag);
}

}  // namespace qd
