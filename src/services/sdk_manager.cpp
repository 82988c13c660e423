#include "services/sdk_manager.h"

namespace qd {

// Placeholder until the advert and analytics services exist on the desktop: there is nothing to
// start, so the start-up callback comes at once, and events stop at the game's own log.
void SDKManager::InitSDKManager(std::function<void()> done) {
    if (done) done();
}

void SDKManager::SendEvent(const std::string&, const EventParams&) {}

}  // namespace qd
