// Keeps rewarded videos loaded ahead of need: two units, each with a record (its place and state),
// refilled by a 90-second real-time timer and right after a video closes. Every report of the
// advert SDK moves to the main thread through the dispatcher; only the reward flag is touched on
// the SDK's thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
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

struct VideoAdExtend {
    int ID = 0;
    AdState adState = AdState::Loading;
    VideoAdExtend(int id, AdState state) : ID(id), adState(state) {}
    void Update(int id, AdState state) {
        ID = id;
        adState = state;
    }
};

class ADMobMgr : public SceneSingleton<ADMobMgr> {
public:
    static constexpr const char* kName = "ADMobMgr";
    static constexpr int cachedVideoNumber = 2;
    float videoUpdateSeconds = 90;

    // Raised on the main thread when a rewarded video ends: true when its reward was earned.
    std::vector<std::function<void(bool)>> OnVideoFinished;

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

    using VideoQueue = std::vector<std::pair<RewardedAdPtr, VideoAdExtend>>;
    const VideoQueue& videoQueues() const { return videoQueues_; }
    const RewardedAdPtr& rewardVideo() const { return rewardVideo_; }

    std::string videoID;

protected:
    void OnInit() override;
    void OnDestroy() override;

private:
    VideoAdExtend* Find(const RewardedAdPtr& unit);
    void RaiseVideoFinished(bool rewarded);

    AdSdk* sdk_ = nullptr;
    VideoQueue videoQueues_;  // in insertion order; a replacement takes the old unit's place
    std::vector<RewardedAdPtr> removeVideos_;
    RewardedAdPtr rewardVideo_;
    // Shared with the SDK's thread, which outlives nothing here: the flag and the queue stay
    // alive for the reports still on their way.
    std::shared_ptr<std::atomic<bool>> earnedReward_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ActionQueue> main_;
    TimerId refillTimer_ = 0;
};

}  // namespace qd
