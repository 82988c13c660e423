// The advert queues against a scripted advert SDK: the two-unit rewarded and interstitial queues
// (order, replacement in place, the reward flag, failed loads and the refill timers), the banner,
// and the impression and click reports of each kind.
#include "services/admob_mgr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "services/analytics_log.h"
#include "services/service_world.h"

namespace qd {
namespace {

// Units that report only when the test says so, on the test's thread.
struct ScriptedUnit : RewardedAd, std::enable_shared_from_this<ScriptedUnit> {
    // The manager's callbacks, kept here so that a test can fire them in whatever order it needs.
    RewardedAdHandlers h;
    bool loaded = false;
    int shows = 0;
    // Starts nothing, so a unit stays in the loading state until the test reports a result.
    void Load() override {}
    bool IsLoaded() const override { return loaded; }
    // Showing uses up the load, so the same unit cannot be shown twice on one load.
    void Show() override {
        ++shows;
        loaded = false;
    }
    // Hands the callback the same shared pointer the queue holds, which is how a report is matched
    // to its unit. It needs the unit to be owned by a shared_ptr, as CreateRewarded makes it.
    void Report(const std::function<void(const RewardedAdPtr&)>& fn) { fn(shared_from_this()); }
};

struct ScriptedInterstitial : InterstitialAd, std::enable_shared_from_this<ScriptedInterstitial> {
    InterstitialAdHandlers h;
    bool loaded = false, destroyed = false;
    int shows = 0;
    void Load() override {}
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        ++shows;
        loaded = false;
    }
    void Destroy() override { destroyed = true; }
    void Report(const std::function<void(const InterstitialAdPtr&)>& fn) { fn(shared_from_this()); }
};

struct ScriptedBanner : BannerAd, std::enable_shared_from_this<ScriptedBanner> {
    BannerAdHandlers h;
    bool shown = false;
    void Load() override {}
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    bool IsShown() const override { return shown; }
    void Report(const std::function<void(const BannerAdPtr&)>& fn) { fn(shared_from_this()); }
};

struct ScriptedSdk : AdSdk {
    std::vector<std::shared_ptr<ScriptedUnit>> made;
    std::vector<std::shared_ptr<ScriptedInterstitial>> inters;
    std::vector<std::shared_ptr<ScriptedBanner>> banners;
    void Initialize(std::function<void(const AdInitStatus*)> done) override { done(nullptr); }
    RewardedAdPtr CreateRewarded(const std::string&, RewardedAdHandlers h) override {
        auto u = std::make_shared<ScriptedUnit>();
        u->h = std::move(h);
        made.push_back(u);
        return u;
    }
    InterstitialAdPtr CreateInterstitial(const std::string&, InterstitialAdHandlers h) override {
        auto u = std::make_shared<ScriptedInterstitial>();
        u->h = std::move(h);
        inters.push_back(u);
        return u;
    }
    BannerAdPtr CreateBanner(const std::string&, BannerAdHandlers h) override {
        auto u = std::make_shared<ScriptedBanner>();
        u->h = std::move(h);
        banners.push_back(u);
        return u;
    }
    bool IsShowing() const override { return false; }
};

struct AdQueue : ::testing::Test {
    test::ServiceWorld world;
    ScriptedSdk sdk;
    ADMobMgr* ads = nullptr;
    std::vector<bool> finished;
    int interstitialsFinished = 0;
    void SetUp() override {
        ads = &ADMobMgr::Instance();
        ads->SetSdk(&sdk);
        ads->OnVideoFinished.push_back([this](bool r) { finished.push_back(r); });
        ads->OnInterstitialFinished.push_back([this] { ++interstitialsFinished; });
        ads->Init();
    }
    void Loaded(size_t i) {
        sdk.made[i]->loaded = true;
        sdk.made[i]->Report(sdk.made[i]->h.loaded);
    }
    // Opening, optionally the reward, then the close, as the SDK sends them; then a frame.
    void Play(size_t i, bool rewarded) {
        auto& u = *sdk.made[i];
        u.Report(u.h.opening);
        if (rewarded) u.Report(u.h.earnedReward);
        u.Report(u.h.closed);
        world.Frame();
    }
    int Count(const std::string& name) const {
        auto names = AnalyticsLog::Instance().Names();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    int Requests() const { return Count("s_video_request"); }
    // The standard ad events ("AdImpression", "AdClick") as name:ad_type, in order.
    std::vector<std::string> AdReports() const {
        std::vector<std::string> out;
        for (const SentEvent& e : AnalyticsLog::Instance().events())
            if (e.standard && !e.params.empty() && e.params[0].first == "ad_type")
                out.push_back(e.name + ":" + std::get<std::string>(e.params[0].second));
        return out;
    }
};

TEST_F(AdQueue, ChoosesTheFirstLoadedAndTheReplacementKeepsItsIdAndPlace) {
    ASSERT_EQ(sdk.made.size(), 2u);
    EXPECT_EQ(Requests(), 2);
    EXPECT_FALSE(ads->IsCanShowVideo()) << "nothing loaded yet";
    // Unit 1 reports first on purpose: the choice must follow the place in the queue, not the
    // order of loading.
    Loaded(1);
    Loaded(0);
    world.Frame();
    // This call also makes the choice that rewardVideo returns and ShowVideo plays.
    ASSERT_TRUE(ads->IsCanShowVideo());
    EXPECT_EQ(ads->rewardVideo(), sdk.made[0]) << "ID 0 is first in the queue";
    ASSERT_TRUE(ads->ShowVideo());
    EXPECT_EQ(sdk.made[0]->shows, 1);
    Play(0, true);
    EXPECT_EQ(finished, (std::vector<bool>{true}));
    // Replaced at the close: a third unit holds the first place with ID 0 and is loading.
    ASSERT_EQ(sdk.made.size(), 3u);
    const auto& q = ads->videoQueues();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].first, sdk.made[2]);
    EXPECT_EQ(q[0].second.ID, 0);
    EXPECT_EQ(q[0].second.adState, AdState::Loading);
    EXPECT_EQ(q[1].first, sdk.made[1]);
    EXPECT_EQ(q[1].second.ID, 1);
    ASSERT_TRUE(ads->IsCanShowVideo());
    EXPECT_EQ(ads->rewardVideo(), sdk.made[1]) << "the next choice is ID 1 until the replacement loads";
    // A late report about the dropped unit changes nothing.
    sdk.made[0]->Report(sdk.made[0]->h.loaded);
    world.Frame();
    EXPECT_EQ(q[0].second.adState, AdState::Loading);
}

TEST_F(AdQueue, AWatchedVideoCountsItsImpressionAndItsPaidReportAsAClick) {
    Loaded(0);
    world.Frame();
    ASSERT_TRUE(ads->IsCanShowVideo());
    ASSERT_TRUE(ads->ShowVideo());
    auto& u = *sdk.made[0];
    u.Report(u.h.opening);
    u.Report(u.h.paid);
    world.Frame();
    EXPECT_EQ(ads->videoQueues()[0].second.adState, AdState::Watched);
    EXPECT_EQ(AdReports(), (std::vector<std::string>{"AdImpression:video", "AdClick:video"}));
}

TEST_F(AdQueue, AVideoClosedBeforeItsRewardFinishesFalseAndIsReplacedAtOnce) {
    Loaded(0);
    world.Frame();
    ASSERT_TRUE(ads->IsCanShowVideo());
    ASSERT_TRUE(ads->ShowVideo());
    Play(0, false);
    EXPECT_EQ(finished, (std::vector<bool>{false}));
    EXPECT_EQ(sdk.made.size(), 3u);
    EXPECT_EQ(ads->videoQueues()[0].first, sdk.made[2]);
}

// Time runs to 89 s without a retry and then to 90.1 s, past the check. Only the failed unit is
// replaced, so made grows from 2 to 3, and the new unit takes the second place with ID 1.
TEST_F(AdQueue, AFailedLoadWaitsForTheNinetySecondCheckEvenWhilePaused) {
    sdk.made[1]->Report(sdk.made[1]->h.failedToLoad);
    world.Frame();
    EXPECT_EQ(ads->videoQueues()[1].second.adState, AdState::LoadFailed);
    auto names = AnalyticsLog::Instance().Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "s_video_request_fail"), names.end());
    world.engine().clock.timeScale = 0;  // the refill timer runs on real time
    world.RunFor(89);
    EXPECT_EQ(sdk.made.size(), 2u);
    world.RunFor(1.1);
    ASSERT_EQ(sdk.made.size(), 3u);
    EXPECT_EQ(Requests(), 3);
    EXPECT_EQ(ads->videoQueues()[1].first, sdk.made[2]);
    EXPECT_EQ(ads->videoQueues()[1].second.ID, 1);
    EXPECT_EQ(ads->videoQueues()[1].second.adState, AdState::Loading);
}

TEST_F(AdQueue, AChosenUnitThatLostItsLoadGivesWayToAnotherLoadedOne) {
    Loaded(0);
    world.Frame();
    EXPECT_FALSE(ads->ShowVideo()) << "no IsCanShowVideo before";
    ASSERT_TRUE(ads->IsCanShowVideo());
    sdk.made[0]->loaded = false;
    EXPECT_FALSE(ads->ShowVideo()) << "no other unit is loaded";
    EXPECT_EQ(sdk.made[0]->shows, 0);
    Loaded(1);
    world.Frame();
    EXPECT_TRUE(ads->ShowVideo()) << "the choice was kept, and the loaded unit stands in";
    EXPECT_EQ(sdk.made[1]->shows, 1);
    EXPECT_FALSE(ads->ShowVideo()) << "a shown choice is spent";
}

TEST_F(AdQueue, InterstitialsQueueLikeVideosAndDestroyWhatTheyReplace) {
    EXPECT_TRUE(sdk.inters.empty()) << "the start-up fills only the rewarded queue";
    EXPECT_FALSE(ads->IsCanShowInterstitial());
    ads->InitInterstitial();
    ASSERT_EQ(sdk.inters.size(), 2u);
    EXPECT_EQ(Count("s_insert_request"), 2);
    sdk.inters[1]->loaded = true;
    sdk.inters[1]->Report(sdk.inters[1]->h.loaded);
    sdk.inters[0]->loaded = true;
    sdk.inters[0]->Report(sdk.inters[0]->h.loaded);
    world.Frame();
    EXPECT_FALSE(ads->ShowInterstitial()) << "nothing chosen yet";
    ASSERT_TRUE(ads->IsCanShowInterstitial());
    EXPECT_EQ(ads->interstitial(), sdk.inters[0]);
    ASSERT_TRUE(ads->ShowInterstitial());
    EXPECT_EQ(ads->interstitial(), nullptr);
    auto& shown = *sdk.inters[0];
    EXPECT_EQ(shown.shows, 1);
    shown.Report(shown.h.opening);
    shown.Report(shown.h.leavingApplication);
    world.Frame();
    EXPECT_EQ(ads->interQueues()[0].second.adState, AdState::Watched);
    EXPECT_EQ(AdReports(), (std::vector<std::string>{"AdImpression:interstitial", "AdClick:interstitial"}));
    shown.Report(shown.h.closed);
    world.Frame();
    // The close refills the queue: the watched unit is destroyed and a fresh one takes its place.
    EXPECT_TRUE(shown.destroyed);
    ASSERT_EQ(sdk.inters.size(), 3u);
    const auto& q = ads->interQueues();
    EXPECT_EQ(q[0].first, sdk.inters[2]);
    EXPECT_EQ(q[0].second.ID, 0);
    EXPECT_EQ(q[0].second.adState, AdState::Loading);
    EXPECT_EQ(q[1].first, sdk.inters[1]);
    EXPECT_FALSE(sdk.inters[1]->destroyed);
    EXPECT_TRUE(ads->IsCanShowInterstitial());
    EXPECT_EQ(ads->interstitial(), sdk.inters[1]);
    EXPECT_EQ(interstitialsFinished, 1) << "the close completes the show";
}

TEST_F(AdQueue, AFailedInterstitialWaitsForTheSixtySecondCheck) {
    ads->InitInterstitial();
    sdk.inters[0]->Report(sdk.inters[0]->h.failedToLoad);
    world.Frame();
    EXPECT_EQ(ads->interQueues()[0].second.adState, AdState::LoadFailed);
    EXPECT_EQ(Count("s_insert_request_fail"), 1);
    world.engine().clock.timeScale = 0;
    world.RunFor(59);
    EXPECT_EQ(sdk.inters.size(), 2u);
    world.RunFor(1.1);
    ASSERT_EQ(sdk.inters.size(), 3u);
    EXPECT_TRUE(sdk.inters[0]->destroyed);
    EXPECT_EQ(ads->interQueues()[0].first, sdk.inters[2]);
    EXPECT_EQ(ads->interQueues()[0].second.ID, 0);
    EXPECT_EQ(Count("s_insert_request"), 3);
    EXPECT_EQ(sdk.made.size(), 2u) << "the rewarded queue's own check is not due yet";
}

TEST_F(AdQueue, TheBannerShowsOnlyOnceLoadedAndReportsItsImpressionAndClick) {
    ads->ShowBanner();  // before InitBanner: nothing to show, nothing breaks
    EXPECT_FALSE(ads->IsCanShowBanner());
    ads->InitBanner();
    ASSERT_EQ(sdk.banners.size(), 1u);
    EXPECT_EQ(Count("s_banner_request"), 1);
    ScriptedBanner& b = *sdk.banners[0];
    ads->ShowBanner();
    EXPECT_FALSE(b.shown) << "still loading";
    b.Report(b.h.loaded);
    world.Frame();
    ASSERT_TRUE(ads->IsCanShowBanner());
    EXPECT_EQ(ads->bannerExtend()->ID, 0);
    ads->ShowBanner();
    EXPECT_TRUE(b.shown);
    b.Report(b.h.opening);
    b.Report(b.h.closed);
    b.Report(b.h.leavingApplication);
    world.Frame();
    EXPECT_EQ(AdReports(), (std::vector<std::string>{"AdImpression:banner", "AdClick:banner"}));
    ads->HideBanner();
    EXPECT_FALSE(b.shown);
    b.Report(b.h.failedToLoad);
    world.Frame();
    EXPECT_EQ(ads->bannerExtend()->adState, AdState::LoadFailed);
    EXPECT_EQ(Count("s_banner_request_fail"), 1);
    EXPECT_EQ(sdk.banners.size(), 1u) << "no banner refill";
}

}  // namespace
}  // namespace qd
