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

    // Rewarded videos. Asking also picks the video a following show plays. The base manager has
    // no advert network, so it never has a video ready and never shows one.
    virtual bool IsCanPlayVideo(const std::string& adScene);
    virtual bool ShowRewardVideo(const std::string& adScene);
    // Only the latest registered callback is called, at most once, on the main thread.
    void RegisterVideoComplete(std::function<void(bool)> onComplete);

protected:
    // For the mediation manager: the viewer earned the reward (true) or the video closed or failed.
    void ReportVideoComplete(bool rewarded);

private:
    std::function<void(bool)> videoComplete_;
};

}  // namespace qd
