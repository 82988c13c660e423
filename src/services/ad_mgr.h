// The advert facade the screens use; it knows no advert network, only the advert manager.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace qd {

struct AdMgr {
    static void Init() {}
    // Whether a rewarded video can be shown now; ask first: asking picks the video to show.
    static bool IsCanPlayVideo(const std::string& adScene = {});
    // Shows the picked video. `onComplete` is called at most once, on the main thread, with true
    // when the viewer earned the reward; not at all when the show never starts. Only the latest
    // registered callback is ever called.
    static void ShowRewardVideo(const std::string& adScene, std::function<void(bool)> onComplete);

    // Interstitials and the banner: no screen of the game uses them. `onComplte` runs once the
    // interstitial closes, or at once when none could show.
    static bool IsCanShowInterstitialAD(const std::string& adScene = {});
    static void ShowInterstitialAD(const std::string& adScene, std::function<void()> onComplte);
    static void ShowInterstitialAD(std::function<void()> onComplte) {
        ShowInterstitialAD({}, std::move(onComplte));
    }
    static bool ShowOrHideBannerAD(bool flag, const std::string& adScene = {});
};

}  // namespace qd
