// One operation per analytics event: each fills the shared parameter list in the documented order
// and sends it. "stage" is a level number as decimal text.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "services/analytics_log.h"

namespace qd {

enum class VornixEventName : int {
    s_video_click = 0,
    s_video_notready = 1,
    s_video_reward = 2,
    s_insert_click = 3,
    s_insert_notready = 4,
    s_video_request = 5,
    s_video_request_fail = 6,
    s_insert_request = 7,
    s_insert_request_fail = 8,
    s_banner_request = 9,
    s_banner_request_fail = 10,
};
const char* VornixEventNameText(VornixEventName n);

struct AppEventNameExtend {
    static constexpr const char* EVENT_NAME_AD_CLICK = "AdClick";
    static constexpr const char* EVENT_NAME_AD_IMPRESSION = "AdImpression";
};
struct AppEventParameterNameExtend {
    static constexpr const char* EVENT_PARAM_AD_TYPE = "ad_type";
    static constexpr const char* Banner = "banner";
    static constexpr const char* Video = "video";
    static constexpr const char* Interstitial = "interstitial";
};

struct EventManager {
    static void GameStart(const std::string& stage, const std::string& position);
    // Sends "s_stage_finish", then the standard level-achieved event for the same stage.
    static void StageFinish(const std::string& stage, int time, int success, int get_gold, int out_gold,
                            int gold_num);
    static void RePlayClick(const std::string& stage);
    static void GameFinish(const std::string& stage, int time);
    static void PropUse(const std::string& stage, float fillrate, const std::string& type);
    static void GoldPop(const std::string& position);
    static void GoldGet(const std::string& position);
    static void Resurrection(const std::string& type, float fillrate, const std::string& level);
    static void VideoClick(const std::string& position);
    static void VideoNotReady(const std::string& position);
    static void VideoReward(const std::string& position);
    static void InterstitialClick();
    static void InterstitialNotReady();
    static void RequestAd(VornixEventName adName);
    static void RequestAdFail(VornixEventName adName);
    static void SendNetState(bool connect);

    static void SendStandard_AchieveLevel(const std::string& level);
    static void SendStandard_AdClick(const std::string& adType);
    static void SendStandard_AdCompression(const std::string& adType);
    static void SendStandard_CompleteTutorial(const std::string& tutorialID, bool success);

    // The shared parameter list each operation clears and fills (main thread only).
    static EventParams& EventParms();

private:
    // Clears the shared list, fills it with params in order, and sends it.
    static void Send(const std::string& name,
                     std::initializer_list<std::pair<std::string, EventValue>> params);
    static void SendStandard(const std::string& name, EventParams params);
    static void VideoEvent(VornixEventName name, const std::string& position);
};

}  // namespace qd
