// The advert manager: the base kind answers no to every advert question and drops every event;
// the mediation kind (ADMediation_SDK) starts the advert SDK and the other outside services and
// hands the advert work to the unit queues. Which kind exists is decided when it is first asked for.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "context/context.h"
#include "services/ad_sdk.h"
#include "services/analytics_log.h"

namespace qd {

enum class SDKConfig : int { UPLTV = 0, ADMOB = 1, NOSDK = 2 };

class SDKManager : public SceneSingleton<SDKManager> {
public:
    static constexpr const char* kName = "SDKManager";
    static constexpr const char* kNodeName = "(singleton)SDKManager";

    // Creates the manager on first use: the mediation kind unless the settings turn adverts off
    // ("ads.sdk": "none", as an iPhone build would have it).
    static SDKManager& Instance();
    // The manager, or null once it was destroyed (the app quits) or before it exists.
    static SDKManager* Existing() { return InstanceNotAutoCreate(); }

    virtual const char* ClassName() const { return "SDKManager"; }

    virtual bool InitSDKManager() { return true; }
    virtual bool InitSDKManager(std::function<void()> onComplete);
    virtual bool IsCanShowInterstitialAD(const std::string&) { return false; }
    virtual bool ShowInterstitialAD(const std::string&) { return false; }
    virtual bool ShowOrHideBannerAD(bool, const std::string&) { return false; }
    virtual bool ShowOrHideBNativeBannerAD(bool, const std::string&) { return false; }
    virtual bool IsCanPlayVideo(const std::string&) { return false; }
    virtual bool ShowRewardVideo(const std::string&) { return false; }
    virtual void SendEvent(const std::string&, const EventParams&) {}

    // What the state dump shows: a video waits loaded / one is on screen.
    virtual bool VideoReady() const { return false; }
    virtual bool VideoShowing() const { return false; }

    void RegisterInterstitialDidShowEvent(std::function<void()> callback) {
        interstitialDidShow_ = std::move(callback);
    }
    // Once per shown interstitial.
    void OnInterstitialDidShow() {
        if (auto done = std::exchange(interstitialDidShow_, nullptr)) done();
    }
    // Only the latest registered callback is called, at most once, on the main thread.
    void RegisterVideoComplete(std::function<void(bool)> ac) { playVideoComplete_ = std::move(ac); }
    void onVideoComplete(const std::string& args);

protected:
    void onVideoFailed(const std::string& args);

private:
    std::function<void()> interstitialDidShow_;
    std::function<void(bool)> playVideoComplete_;
};

class ADMediation_SDK : public SDKManager {
public:
    const char* ClassName() const override { return "ADMediation_SDK"; }

    using SDKManager::InitSDKManager;
    bool InitSDKManager(std::function<void()> onComplete) override;
    bool IsCanShowInterstitialAD(const std::string&) override;
    bool ShowInterstitialAD(const std::string&) override;
    bool ShowOrHideBannerAD(bool flag, const std::string&) override;
    bool IsCanPlayVideo(const std::string&) override;
    bool ShowRewardVideo(const std::string&) override;
    void SendEvent(const std::string& eventName, const EventParams& dict) override;
    bool VideoReady() const override;
    bool VideoShowing() const override;

    void OnVideoFinished(bool success);
    // The close button of the video on screen.
    void CloseVideo();
    // When the advert on screen ends, on the real clock, and whether it is a rewarded video (else
    // an interstitial).
    double videoEndsAt() const { return videoEndsAt_; }
    bool showingRewarded() const { return showingRewarded_; }
    bool isInitDone() const { return isInit_; }

    // Before InitSDKManager: the SDK to use instead of the desktop's (tests).
    void UseSdk(std::unique_ptr<AdSdk> sdk) { sdk_ = std::move(sdk); }
    AdSdk* sdk() const { return sdk_.get(); }

    void Update() override;
    int ExecutionOrder() const override;
    void OnDestroy() override;

private:
    std::unique_ptr<AdSdk> sdk_;
    std::atomic<bool> isInit_{false};
    double videoEndsAt_ = 0;
    bool showingRewarded_ = true;
};

}  // namespace qd
