// Keeps adverts loaded ahead of need: two rewarded units and two interstitials, each with a record
// (its place and state), refilled by a real-time timer (90 s, 60 s) and right after a unit of the
// queue closes, plus one banner. The game's start-up fills only the rewarded queue; the others
// start with InitInterstitial / InitBanner. Every report of the advert SDK moves to the main
// thread through the dispatcher; only the reward flag is touched on the SDK's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "context/context.h"
#include "engine/scheduler.h"
#include "services/ad_sdk.h"
#include "services/main_thread_dispatcher.h"

namespace qd {

enum class AdState : int { Loading = 0, LoadFailed = 1, Loaded = 2, Watched = 3 };
const char* AdStateName(AdState s);

// A unit's record: its place in its queue (0 for the banner) and its state.
struct AdExtend {
    int ID = 0;
    AdState adState = AdState::Loading;
    AdExtend(int id, AdState state) : ID(id), adState(state) {}
    void Update(int id, AdState state) {
        ID = id;
        adState = state;
    }
};
struct VideoAdExtend : AdExtend {
    using AdExtend::AdExtend;
};
struct InterstitialAdExtend : AdExtend {
    using AdExtend::AdExtend;
};
struct BannerAdExtend : AdExtend {
    using AdExtend::AdExtend;
};

class ADMobMgr : public SceneSingleton<ADMobMgr> {
public:
    static constexpr const char* kName = "ADMobMgr";
    static constexpr int cachedVideoNumber = 2;
    static constexpr int cachedInterNumber = 2;
    float bannerUpdateSeconds = 60;  // no banner refill exists
    float videoUpdateSeconds = 90;
    float interstitialUpdateSeconds = 60;

    // Raised on the main thread when a rewarded video ends: true when its reward was earned.
    std::vector<std::function<void(bool)>> OnVideoFinished;
    // An interstitial closed.
    std::vector<std::function<void()>> OnInterstitialFinished;

    // Before Init: the SDK whose units fill the queue (owned by the advert manager).
    void SetSdk(AdSdk* sdk) { sdk_ = sdk; }

    bool IsCanShowVideo();
    bool ShowVideo();
    // A loaded video waits in the queue (what the state dump shows; chooses nothing).
    bool HasLoadedVideo() const;

    void InitVideo();
    RewardedAdPtr LoadRewardAd();
    void UpdateVideoState(const RewardedAdPtr& unit, AdState state);
    void CheckVideoFill();

    bool IsCanShowInterstitial();
    bool ShowInterstitial();
    void InitInterstitial();
    InterstitialAdPtr LoadInterstitialAd();
    void UpdateInterstitialState(const InterstitialAdPtr& unit, AdState state);
    void CheckInterstitialFill();

    // The banner operations do nothing before InitBanner.
    void InitBanner();
    BannerAdPtr LoadBannerAd();
    void ShowBanner();
    void HideBanner();
    bool IsCanShowBanner() const;
    void UpdateBannerState(AdState state);
    void ReCreateBanner() {}

    using VideoQueue = std::vector<std::pair<RewardedAdPtr, VideoAdExtend>>;
    using InterQueue = std::vector<std::pair<InterstitialAdPtr, InterstitialAdExtend>>;
    const VideoQueue& videoQueues() const { return videoQueues_; }
    const RewardedAdPtr& rewardVideo() const { return rewardVideo_; }
    const InterQueue& interQueues() const { return interQueues_; }
    const InterstitialAdPtr& interstitial() const { return interstitial_; }
    const BannerAdPtr& bannerView() const { return m_bannerView; }
    const std::optional<BannerAdExtend>& bannerExtend() const { return m_bannerExtend; }

    std::string bannerID, interstitialID, videoID;

protected:
    void OnInit() override;
    void OnDestroy() override;

private:
    VideoAdExtend* Find(const RewardedAdPtr& unit);
    InterstitialAdExtend* Find(const InterstitialAdPtr& unit);
    void RaiseVideoFinished(bool rewarded);

    AdSdk* sdk_ = nullptr;
    VideoQueue videoQueues_;  // in insertion order; a replacement takes the old unit's place
    std::vector<RewardedAdPtr> removeVideos_;
    RewardedAdPtr rewardVideo_;
    InterQueue interQueues_;
    std::vector<InterstitialAdPtr> removeInters_;
    InterstitialAdPtr interstitial_;
    BannerAdPtr m_bannerView;
    std::optional<BannerAdExtend> m_bannerExtend;
    // Shared with the SDK's thread, which outlives nothing here: the flag and the queue stay
    // alive for the reports still on their way.
    std::shared_ptr<std::atomic<bool>> earnedReward_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ActionQueue> main_;
    TimerId refillTimer_ = 0, interRefillTimer_ = 0;
};

}  // namespace qd
