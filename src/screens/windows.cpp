// Registers the window classes so their layouts can name them.
#include "engine/prefab.h"
#include "screens/ad_overlay/panel_ad_video.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_skin/panel_skin.h"
#include "screens/panel_start/panel_start.h"
#include "screens/panel_tutorial/panel_tutorial.h"

// Holds one registration per panel class and no other code. The classes are written with their
// namespace because these lines stand outside qd, and each one's header is included above. A new
// panel that a layout is to name needs its own line and include here.
QD_REGISTER_COMPONENT(qd::Panel_Start)
QD_REGISTER_COMPONENT(qd::Panel_LevelList)
QD_REGISTER_COMPONENT(qd::Panel_Game)
QD_REGISTER_COMPONENT(qd::Panel_Coin)
QD_REGISTER_COMPONENT(qd::Panel_PopUp)
QD_REGISTER_COMPONENT(qd::Panel_GameOverPopUp)
QD_REGISTER_COMPONENT(qd::Panel_Setting)
QD_REGISTER_COMPONENT(qd::Panel_Skin)
QD_REGISTER_COMPONENT(qd::Panel_Tutorial)
QD_REGISTER_COMPONENT(qd::Panel_AdVideo)
