// A window whose layer and mask are fixed by its class; the screens derive from it.
#pragma once

#include "framework/ui/base_window.h"
#include "screens/back_key.h"

namespace qd {

template <class Self, UIWindowType kType, UIWindowBgMaskMode kMask>
class SimpleWindow : public BaseWindow {
public:
    const char* TypeName() const override { return Self::kName; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Self>(); }
    void OnInitProperty(UIWindowProperty& p) override {
        p.windowType = kType;
        p.bgMaskMode = kMask;
    }
    void OnAndroidBackDown() override { PressBackKeyButton(*this); }
};

}  // namespace qd
