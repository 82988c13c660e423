// The desktop's advert overlay in the running game: an interstitial shows in it without the line
// that promises a reward, and the overlay goes away by itself when the interstitial ends.
#include <gtest/gtest.h>

#include "framework/ui/ui_manager.h"
#include "screens/ad_overlay/panel_ad_video.h"
#include "services/ad_mgr.h"
#include "services/admob_mgr.h"
#include "services/sdk_manager.h"
#include "support/game_harness.h"

namespace qd {
namespace {

TEST(AdOverlay, AnInterstitialShowsWithoutTheRewardLineAndClosesAtItsEnd) {
    test::GameHarness game;
    ADMobMgr::Instance().InitInterstitial();
    game.Wait(1.2);
    ASSERT_TRUE(AdMgr::IsCanShowInterstitialAD());
    AdMgr::ShowInterstitialAD([] {});
    game.Step();
    UIManager& ui = UIManager::Instance();
    ASSERT_TRUE(ui.IsWindowShown<Panel_AdVideo>());
    Node* hint = ui.GetWindow<Panel_AdVideo>()->node()->Find("Screen/Hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->activeSelf());
    game.Wait(4.8);
    EXPECT_TRUE(ui.IsWindowShown<Panel_AdVideo>());
    game.Wait(0.4);
    EXPECT_FALSE(ui.IsWindowShown<Panel_AdVideo>());
    EXPECT_FALSE(SDKManager::Existing()->VideoShowing());
}

}  // namespace
}  // namespace qd
