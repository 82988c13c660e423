// The advert manager: starts the advert and analytics services and passes events on to them.
#pragma once

#include <functional>
#include <string>

#include "context/context.h"
#include "services/analytics_log.h"

namespace qd {

class SDKManager : public SceneSingleton<SDKManager> {
public:
    static constexpr const char* kName = "SDKManager";

    // Starts the outside services; `done` runs when they report back. Start-up does not wait.
    void InitSDKManager(std::function<void()> done);
    // Hands an analytics event to the outside services.
    void SendEvent(const std::string& eventName, const EventParams& params);
};

}  // namespace qd
