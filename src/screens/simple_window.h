// A window whose layer and mask are fixed by its class; the screens derive from it.
#pragma once

#include "framework/ui/base_window.h"

namespace qd {

template <class Self, UIWindowType kType, UIWindowBgMaskMode kMask>
class SimpleWindow : public BaseWindow {
public:
    const char* TypeName() const override { return Self::kName; }
    void OnInitProperty(UIWindowProperty& p) override {
        p.windowType = kType;
        p.bgMaskMode = kMask;
    }
};

}  // namespace qd
