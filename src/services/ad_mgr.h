// The advert facade the screens use; it knows no advert network, only the advert manager.
#pragma once

#include <functional>
#include <string>

namespace qd {

struct AdMgr {
    // Whether a rewarded video can be shown now; ask first: asking picks the video to show.
    static bool IsCanPlayVideo(const std::string& adScene = {});
    // Shows the picked video. `onComplete` is called at most once, on the main thread, with true
    // when the viewer earned the reward; not at all when the show never starts. Only the latest
    // registered callback is ever called.
    static void ShowRewardVideo(const std::string& adScene, std::function<void(bool)> onComplete);
};

}  // namespace qd
