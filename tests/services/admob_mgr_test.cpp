// The two-unit rewarded queue against a scripted advert SDK: order, replacement in place, the
// reward flag, failed loads and the refill timer.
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

struct ScriptedSdk : AdSdk {
    // Units in order of creation. Keeping them here lets a test send a late report for a unit that
    // the queue has already dropped.
    std::vector<std::shared_ptr<ScriptedUnit>> made;
    // Completes inside the call and without a status, so both units exist as soon as Init returns.
    void Initialize(std::function<void(const AdInitStatus*)> done) override { done(nullptr); }
    RewardedAdPtr CreateRewarded(const std::string&, RewardedAdHandlers h) override {
        auto u = std::make_shared<ScriptedUnit>();
        u->h = std::move(h);
        made.push_back(u);
        return u;
    }
    bool IsShowing() const override { return false; }
};

struct AdQueue : ::testing::Test {
    test::ServiceWorld world;
    ScriptedSdk sdk;
    ADMobMgr* ads = nullptr;
    std::vector<bool> finished;
    void SetUp() override {
        ads = &ADMobMgr::Instance();
        // The SDK and the listener go in before Init, which already creates the units.
        ads->SetSdk(&sdk);
        ads->OnVideoFinished.push_back([this](bool r) { finished.push_back(r); });
        ads->Init();
    }
    // Sets the flag as well as reporting, because ShowVideo asks the unit again whether it is
    // loaded.
    void Loaded(size_t i) {
        sdk.made[i]->loaded = true;
        sdk.made[i]->Report(sdk.made[i]->h.loaded);
    }
    // Opening, optionally the reward, then the close, as the SDK sends them; then a frame.
    void Play(size_t i, bool rewarded) {
        // Refers to the unit and not to the vector's element, so it stays valid when a replacement
        // is appended to made.
        auto& u = *sdk.made[i];
        u.Report(u.h.opening);
        if (rewarded) u.Report(u.h.earnedReward);
        u.Report(u.h.closed);
        world.Frame();
    }
    // Counts load requests by their analytics event, so a replacement adds one to the two made at
    // start.
    int Requests() const {
        auto names = AnalyticsLog::Instance().Names();
        return static_cast<int>(std::count(names.begin(), names.end(), "s_video_request"));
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

TEST_F(AdQueue, ShowWithoutAChoiceOrWithAUnitNoLongerLoadedShowsNothing) {
    Loaded(0);
    world.Frame();
    EXPECT_FALSE(ads->ShowVideo()) << "no IsCanShowVideo before";
    ASSERT_TRUE(ads->IsCanShowVideo());
    // The unit loses its load without a report, so the queue still counts it as loaded and only
    // the check inside ShowVideo can notice.
    sdk.made[0]->loaded = false;
    EXPECT_FALSE(ads->ShowVideo());
    EXPECT_EQ(sdk.made[0]->shows, 0);
    // A failed show drops the choice, so IsCanShowVideo has to be asked again before another try.
    EXPECT_FALSE(ads->ShowVideo()) << "the choice was cleared";
}

}  // namespace
}  // namespace qd
