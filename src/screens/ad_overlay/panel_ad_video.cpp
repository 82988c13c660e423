#include "screens/ad_overlay/panel_ad_video.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/components.h"
#include "engine/engine.h"
#include "services/sdk_manager.h"

namespace qd {

void Panel_AdVideo::OnInit() {
    if (Node* n = node()->Find("Countdown")) countdown_ = n->GetComponent<Text>();
    hint_ = node()->Find("Screen/Hint");
}

void Panel_AdVideo::OnBeforeShow(const UIWindowContextData*) {
    // An interstitial shows the same way, without the promise of a reward.
    auto* ads = dynamic_cast<ADMediation_SDK*>(SDKManager::Existing());
    if (hint_) hint_->SetActive(!ads || ads->showingRewarded());
    OnWindowUpdate();
}

void Panel_AdVideo::OnWindowUpdate() {
    auto* ads = dynamic_cast<ADMediation_SDK*>(SDKManager::Existing());
    if (!ads) return;
    // A rewarded video's end hides the overlay through its report; an interstitial has none.
    if (!ads->VideoShowing()) {
        Hide();
        return;
    }
    if (!countdown_) return;
    const double left = ads->videoEndsAt() - Engine::Current().clock.realtime();
    countdown_->text = std::to_string(static_cast<int>(std::ceil(std::max(0.0, left) - 1e-6)));
}

void Panel_AdVideo::OnClickCollider(Node* button) {
    if (button->name == "CloseBtn") Close();
}

void Panel_AdVideo::Close() {
    if (auto* ads = dynamic_cast<ADMediation_SDK*>(SDKManager::Existing())) ads->CloseVideo();
}

}  // namespace qd
