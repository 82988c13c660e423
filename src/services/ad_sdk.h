// The advert SDK as the advert queues use it: one start call, and rewarded, interstitial and
// banner units that load once, show and report what happens to them, on any thread. A phone build plugs the
// real SDK in behind this; the desktop has its own simulated network (desktop_ad_sdk.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qd {

enum class AdapterState { NotReady, Ready };
const char* AdapterStateName(AdapterState s);

struct AdInitStatus {
    std::map<std::string, AdapterState> adapters;
};

class RewardedAd;
using RewardedAdPtr = std::shared_ptr<RewardedAd>;

// The reports of one rewarded unit; each names the unit. The earned reward comes before the close.
struct RewardedAdHandlers {
    std::function<void(const RewardedAdPtr&)> loaded, failedToLoad, failedToShow, opening, earnedReward,
        closed, paid;
};

class RewardedAd {
public:
    virtual ~RewardedAd() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
};

class InterstitialAd;
using InterstitialAdPtr = std::shared_ptr<InterstitialAd>;

struct InterstitialAdHandlers {
    std::function<void(const InterstitialAdPtr&)> loaded, failedToLoad, opening, closed, leavingApplication;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // Frees the unit; it reports nothing afterwards.
    virtual void Destroy() = 0;
};

class BannerAd;
using BannerAdPtr = std::shared_ptr<BannerAd>;

// Opening: the viewer tapped the banner.
struct BannerAdHandlers {
    std::function<void(const BannerAdPtr&)> loaded, failedToLoad, opening, closed, leavingApplication;
};

// A banner of the standard size at the bottom of the screen.
class BannerAd {
public:
    virtual ~BannerAd() = default;
    virtual void Load() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
};

class AdSdk {
public:
    virtual ~AdSdk() = default;
    // The callback may run on any thread; a null status means none came.
    virtual void Initialize(std::function<void(const AdInitStatus*)> onComplete) = 0;
    virtual RewardedAdPtr CreateRewarded(const std::string& unitId, RewardedAdHandlers handlers) = 0;
    virtual InterstitialAdPtr CreateInterstitial(const std::string& unitId,
                                                 InterstitialAdHandlers handlers) = 0;
    virtual BannerAdPtr CreateBanner(const std::string& unitId, BannerAdHandlers handlers) = 0;
    // Main thread, once per frame: the loop's real clock.
    virtual void AdvanceClock(double /*realNow*/) {}
    // A rewarded video or an interstitial is on screen.
    virtual bool IsShowing() const = 0;
    // The viewer closed the advert on screen before its end (main thread).
    virtual void CloseShowing() {}
};

}  // namespace qd
