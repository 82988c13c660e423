// The desktop's rewarded video: a full-screen overlay with a countdown and a close button. The
// advert manager opens it when a video starts and closes it when the video has ended; closing it
// early ends the video without its reward. An interstitial shows in it too, without a reward.
#pragma once

#include "screens/simple_window.h"

namespace qd {

class Text;

class Panel_AdVideo : public SimpleWindow<Panel_AdVideo, UIWindowType::Top2, UIWindowBgMaskMode::None> {
public:
    static constexpr const char* kName = "Panel_AdVideo";
    static constexpr const char* kResPath = "UIPrefabs/Panel_AdVideo/Panel_AdVideo";

    void OnInit() override;
    void OnBeforeShow(const UIWindowContextData*) override;
    void OnWindowUpdate() override;
    void OnClickCollider(Node* button) override;
    void OnAndroidBackDown() override { Close(); }

private:
    void Close();
    Text* countdown_ = nullptr;
    Node* hint_ = nullptr;
};

}  // namespace qd
