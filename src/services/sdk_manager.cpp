#include "services/sdk_manager.h"

#include <utility>

namespace qd {

// Placeholder until the advert and analytics services exist on the desktop: there is nothing to
// start, so the start-up callback comes at once, and events stop at the game's own log.
void SDKManager::InitSDKManager(std::function<void()> done) {
    if (done) done();
}

void SDKManager::SendEvent(const std::string&, const EventParams&) {}

// No advert network on the desktop yet (the desktop services bring one): no video is ever ready.
bool SDKManager::IsCanPlayVideo(const std::string&) { return false; }
bool SDKManager::ShowRewardVideo(const std::string&) { return false; }

void SDKManager::RegisterVideoComplete(std::function<void(bool)> onComplete) {
    videoComplete_ = std::move(onComplete);
}

void SDKManager::ReportVideoComplete(bool rewarded) {
    if (auto done = std::exchange(videoComplete_, nullptr)) done(rewarded);
}

}  // namespace qd
