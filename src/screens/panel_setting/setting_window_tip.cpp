/*
 * Puts the opener's word into a context bag under "uitype" and shows the settings window with that
 * bag.
 */
#include "screens/panel_setting/setting_window_tip.h"

#include "framework/ui/ui_manager.h"
#include "screens/panel_setting/panel_setting.h"

namespace qd {

void SettingWindowTip::ShowTip(const std::string& uitype) {
    // One bag for every opening.
    static UIWindowContextData info;
    info.Set("uitype", uitype);
    UIManager::Instance().ShowWindow<Panel_Setting>(&info);
}

}  // namespace qd
