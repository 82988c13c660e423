// The whole rewarded path on the desktop SDK's own thread while frames run: start-up, loads,
// opening, reward and close move to the main thread, and the facade's callback comes once, there,
// with the right result. Each case runs a second time without the worker (the browser's way: the
// jobs due run on the main loop). Built by the thread-sanitizer preset too.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "context/settings.h"
#include "services/ad_mgr.h"
#include "services/admob_mgr.h"
#include "services/analytics_log.h"
#include "services/desktop_ad_sdk.h"
#include "services/sdk_manager.h"
#include "services/service_world.h"

namespace qd {
namespace {

struct RewardedVideo : ::testing::TestWithParam<bool> {
    test::ServiceWorld world;
    ADMediation_SDK* ads = nullptr;
    double presentedEnd = -1;
    bool presentedRewarded = false;
    struct Call {
        bool result;
        std::thread::id thread;
    };
    std::vector<Call> first, second;

    void Start(double fill = 1) {
        ads = dynamic_cast<ADMediation_SDK*>(&SDKManager::Instance());
        ASSERT_NE(ads, nullptr) << "the desktop gets the mediation manager";
        DesktopAdOptions o;
        o.fill = fill;
        o.workerThread = GetParam();
        o.present = [this](double end, bool rewarded) {
            presentedEnd = end;
            presentedRewarded = rewarded;
        };
        ads->UseSdk(std::make_unique<DesktopAdSdk>(o));
        ads->InitSDKManager([] {});
    }
    std::function<void(bool)> Into(std::vector<Call>& calls) {
        return [&calls](bool r) { calls.push_back({r, std::this_thread::get_id()}); };
    }
};

TEST_P(RewardedVideo, WatchedToTheEndRewardsOnceOnTheMainThread) {
    Start();
    EXPECT_FALSE(AdMgr::IsCanPlayVideo()) << "before the SDK reported its start";
    world.RunFor(0.5);
    EXPECT_FALSE(AdMgr::IsCanPlayVideo()) << "loads take a second";
    world.RunFor(0.6);
    ASSERT_TRUE(AdMgr::IsCanPlayVideo());
    AdMgr::ShowRewardVideo({}, Into(first));
    EXPECT_TRUE(ads->VideoShowing());
    EXPECT_NEAR(presentedEnd - world.engine().clock.realtime(), 5.0, 1e-6);
    EXPECT_TRUE(presentedRewarded);
    world.RunFor(4.9);
    EXPECT_TRUE(first.empty());
    world.RunFor(0.2);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].result);
    EXPECT_EQ(first[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(ads->VideoShowing());
    world.RunFor(2);
    EXPECT_EQ(first.size(), 1u);
    // The watched unit was replaced at the close; the other still waits loaded.
    EXPECT_TRUE(AdMgr::IsCanPlayVideo());
    int impressions = 0, clicks = 0;
    for (const SentEvent& e : AnalyticsLog::Instance().events()) {
        impressions += e.name == "AdImpression";
        clicks += e.name == "AdClick";
    }
    EXPECT_EQ(impressions, 1);
    EXPECT_EQ(clicks, 1) << "the shown video's paid report";
}

TEST_P(RewardedVideo, AnInterstitialShowsForItsSecondsWithoutAReward) {
    bool finished = false;
    Start();
    ADMobMgr::Instance().OnVideoFinished.push_back([&](bool) { finished = true; });
    EXPECT_FALSE(AdMgr::IsCanShowInterstitialAD()) << "before the SDK reported its start";
    world.Frame();
    ADMobMgr::Instance().InitInterstitial();
    ADMobMgr::Instance().InitBanner();
    EXPECT_FALSE(AdMgr::IsCanShowInterstitialAD());
    world.RunFor(1.1);
    ASSERT_TRUE(AdMgr::IsCanShowInterstitialAD());
    AdMgr::ShowInterstitialAD([] {});
    EXPECT_TRUE(ads->VideoShowing());
    EXPECT_FALSE(presentedRewarded);
    world.RunFor(5.1);
    EXPECT_FALSE(ads->VideoShowing());
    EXPECT_FALSE(finished) << "an interstitial is no rewarded video";
    const auto& q = ADMobMgr::Instance().interQueues();
    EXPECT_EQ(q[0].second.adState, AdState::Loading) << "replaced at its close";
    EXPECT_EQ(q[1].second.adState, AdState::Loaded);
    // The banner loaded meanwhile and shows when asked.
    EXPECT_TRUE(AdMgr::ShowOrHideBannerAD(true));
    EXPECT_TRUE(ADMobMgr::Instance().bannerView()->IsShown());
    EXPECT_TRUE(AdMgr::ShowOrHideBannerAD(false));
    EXPECT_FALSE(ADMobMgr::Instance().bannerView()->IsShown());
}

TEST_P(RewardedVideo, ClosedEarlyReportsFalseAndASecondShowReplacesTheFirstCallback) {
    Start();
    world.RunFor(1.1);
    ASSERT_TRUE(AdMgr::IsCanPlayVideo());
    AdMgr::ShowRewardVideo({}, Into(first));
    world.RunFor(1);
    ASSERT_TRUE(AdMgr::IsCanPlayVideo());
    AdMgr::ShowRewardVideo({}, Into(second));
    world.RunFor(1);
    ads->CloseVideo();
    world.RunFor(0.1);
    EXPECT_TRUE(first.empty()) << "only the latest registered callback is ever called";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(second[0].result);
    world.RunFor(6);
    EXPECT_EQ(second.size(), 1u);
    EXPECT_TRUE(first.empty());
}

TEST_P(RewardedVideo, NoFillNeverOffersAVideo) {
    Start(0);
    world.RunFor(3);
    EXPECT_FALSE(AdMgr::IsCanPlayVideo());
    EXPECT_FALSE(ads->VideoReady());
    const auto& q = ADMobMgr::Instance().videoQueues();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].second.adState, AdState::LoadFailed);
    EXPECT_EQ(q[1].second.adState, AdState::LoadFailed);
}

INSTANTIATE_TEST_SUITE_P(Jobs, RewardedVideo, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
    return p.param ? "OnTheWorker" : "OnTheMainLoop";
});

TEST(SDKManagerKind, AdvertsTurnedOffGiveTheBaseManager) {
    test::ServiceWorld world;
    // Set before the manager is first asked for, since this setting decides which kind is made.
    Settings::Instance().Set("ads.sdk", "none");
    SDKManager& m = SDKManager::Instance();
    EXPECT_EQ(dynamic_cast<ADMediation_SDK*>(&m), nullptr);
    bool done = false;
    EXPECT_TRUE(m.InitSDKManager([&] { done = true; }));
    EXPECT_TRUE(done) << "the base manager completes at once";
    // Long enough for a load to have finished if one had been started.
    world.RunFor(2);
    EXPECT_FALSE(AdMgr::IsCanPlayVideo());
}

}  // namespace
}  // namespace qd
