/*
 * Passes both advert calls on to the SDK manager, if there is one. Without it the question answers
 * false and a show request returns without calling onComplete.
 */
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

}  // namespace qd
