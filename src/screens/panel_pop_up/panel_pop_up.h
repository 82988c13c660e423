// The tip window: a short notice (the plain tip item) over whatever is shown. Its items are found
// under the window by kind; a show fills and shows the item of the bag's "tipType", and every
// click goes to the item of the kind shown last.
#pragma once

#include <map>

#include "framework/ui/base_window.h"
#include "screens/panel_pop_up/pop_up_items.h"

namespace qd {

class Panel_PopUp : public BaseWindow {
public:
    static constexpr const char* kName = "Panel_PopUp";
    static constexpr const char* kResPath = "UIPrefabs/Panel_PopUp/Panel_PopUp";

    const char* TypeName() const override { return kName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Panel_PopUp>(); }

    void OnInitProperty(UIWindowProperty& p) override;
    void OnInit() override;
    void OnInitEnd() override;
    void OnBeforeShow(const UIWindowContextData* showData) override { ShowPopUp(showData); }
    void OnBeforeHide(const UIWindowContextData* hideData) override;
    void OnClickCollider(Node* go) override;
    // The back key does what the shown item's close button does; an item without one ignores it.
    void OnAndroidBackDown() override;

    // Switches to the bag's kind, when it names one, and fills that item. An item shown before
    // stays as it is until the window hides.
    void ShowPopUp(const UIWindowContextData* showData);
    IPopUp* Current() const;

    std::map<CommonTipType, IPopUp*> allPopUpDict;
    CommonTipType currentTipType = CommonTipType::None;
};

}  // namespace qd
