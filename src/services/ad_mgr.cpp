#include "services/ad_mgr.h"

#include "services/sdk_manager.h"

namespace qd {

bool AdMgr::IsCanPlayVideo(const std::string& adScene) {
    SDKManager* sdk = SDKManager::Existing();
    return sdk && sdk->IsCanPlayVideo(adScene);
}

void AdMgr::ShowRewardVideo(const std::string& adScene, std::function<void(bool)> onComplete) {
    SDKManager* sdk = SDKManager::Existing();
    if (!sdk) return;
    sdk->RegisterVideoComplete([onComplete = std::move(onComplete)](bool rewarded) {
        if (onComplete) onComplete(rewarded);
    });
    sdk->ShowRewardVideo(adScene);
}

bool AdMgr::IsCanShowInterstitialAD(const std::string& adScene) {
    SDKManager* sdk = SDKManager::Existing();
    return sdk && sdk->IsCanShowInterstitialAD(adScene);
}

void AdMgr::ShowInterstitialAD(const std::string& adScene, std::function<void()> onComplte) {
    SDKManager* sdk = SDKManager::Existing();
    if (!sdk) return;
    sdk->RegisterInterstitialDidShowEvent(std::move(onComplte));
    // Nothing to wait for when none could show.
    if (!sdk->ShowInterstitialAD(adScene)) sdk->OnInterstitialDidShow();
}

bool AdMgr::ShowOrHideBannerAD(bool flag, const std::string& adScene) {
    SDKManager* sdk = SDKManager::Existing();
    return sdk && sdk->ShowOrHideBannerAD(flag, adScene);
}

}  // namespace qd
