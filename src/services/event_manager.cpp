#include "services/event_manager.h"

#include "app/game_manager.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"

namespace qd {

namespace {
// The "s_stage" of the video events: the record's level while a level runs, else "0".
std::string VideoStage() {
    GameManager* gm = GameManager::InstanceNotAutoCreate();
    PlayerDataMgr* data = PlayerDataMgr::InstanceNotAutoCreate();
    if (gm && data && gm->IsRunningLevel()) return std::to_string(data->UserData().levelID);
    return "0";
}
}  // namespace

const char* VornixEventNameText(VornixEventName n) {
    switch (n) {
        case VornixEventName::s_video_click: return "s_video_click";
        case VornixEventName::s_video_notready: return "s_video_notready";
        case VornixEventName::s_video_reward: return "s_video_reward";
        case VornixEventName::s_insert_click: return "s_insert_click";
        case VornixEventName::s_insert_notready: return "s_insert_notready";
        case VornixEventName::s_video_request: return "s_video_request";
        case VornixEventName::s_video_request_fail: return "s_video_request_fail";
        case VornixEventName::s_insert_request: return "s_insert_request";
        case VornixEventName::s_insert_request_fail: return "s_insert_request_fail";
        case VornixEventName::s_banner_request: return "s_banner_request";
        case VornixEventName::s_banner_request_fail: return "s_banner_request_fail";
    }
    return "";
}

EventParams& EventManager::EventParms() {
    // One list per context, so tests never see another's leftovers.
    struct Holder : Singleton<Holder> {
        EventParams params;
    };
    return Holder::Instance().params;
}

void EventManager::Send(const std::string& name) {
    // The outside services receive it through the advert manager once those exist; the log is
    // what the game itself keeps.
    AnalyticsLog::Instance().Record(name, EventParms(), false);
}

void EventManager::SendStandard(const std::string& name, EventParams params) {
    AnalyticsLog::Instance().Record(name, std::move(params), true);
}

void EventManager::GameStart(const std::string& stage, const std::string& position) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_stage", stage);
    p.emplace_back("s_position", position);
    Send("s_game_start");
}

void EventManager::StageFinish(const std::string& stage, int time, int success, int get_gold, int out_gold,
                               int gold_num) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_stage", stage);
    p.emplace_back("s_time", time);
    p.emplace_back("s_success", success);
    p.emplace_back("s_get_gold", get_gold);
    p.emplace_back("s_out_gold", out_gold);
    p.emplace_back("s_gold_num", gold_num);
    Send("s_stage_finish");
    SendStandard_AchieveLevel(stage);
}

void EventManager::RePlayClick(const std::string& stage) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_stage", stage);
    Send("s_replay_click");
}

void EventManager::GameFinish(const std::string& stage, int time) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_stage", stage);
    p.emplace_back("s_time", time);
    Send("s_game_finish");
}

void EventManager::PropUse(const std::string& stage, float fillrate, const std::string& type) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_stage", stage);
    p.emplace_back("s_fillrate", fillrate);
    p.emplace_back("s_type", type);
    Send("s_prop_use");
}

void EventManager::GoldPop(const std::string& position) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_position", position);
    Send("s_gold_pop");
}

void EventManager::GoldGet(const std::string& position) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_position", position);
    Send("s_gold_get");
}

void EventManager::Resurrection(const std::string& type, float fillrate, const std::string& level) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_type", type);
    p.emplace_back("s_fillrate", fillrate);
    p.emplace_back("s_stage", level);
    Send("s_resurrection");
}

void EventManager::VideoEvent(VornixEventName name, const std::string& position) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("s_type", position);
    p.emplace_back("s_stage", VideoStage());
    Send(VornixEventNameText(name));
}

void EventManager::VideoClick(const std::string& position) { VideoEvent(VornixEventName::s_video_click, position); }
void EventManager::VideoNotReady(const std::string& position) {
    VideoEvent(VornixEventName::s_video_notready, position);
}
void EventManager::VideoReward(const std::string& position) { VideoEvent(VornixEventName::s_video_reward, position); }

void EventManager::InterstitialClick() {
    EventParms().clear();
    Send(VornixEventNameText(VornixEventName::s_insert_click));
}

void EventManager::InterstitialNotReady() {
    EventParms().clear();
    Send(VornixEventNameText(VornixEventName::s_insert_notready));
}

void EventManager::RequestAd(VornixEventName adName) {
    EventParms().clear();
    Send(VornixEventNameText(adName));
}

void EventManager::RequestAdFail(VornixEventName adName) {
    EventParms().clear();
    Send(VornixEventNameText(adName));
}

void EventManager::SendNetState(bool connect) {
    auto& p = EventParms();
    p.clear();
    p.emplace_back("connect", connect ? 1 : 0);
    Send("s_netstate");
}

void EventManager::SendStandard_AchieveLevel(const std::string& level) {
    SendStandard("fb_mobile_level_achieved", {{"fb_level", level}});
}

void EventManager::SendStandard_AdClick(const std::string& adType) {
    SendStandard(AppEventNameExtend::EVENT_NAME_AD_CLICK, {{AppEventParameterNameExtend::EVENT_PARAM_AD_TYPE, adType}});
}

void EventManager::SendStandard_AdCompression(const std::string& adType) {
    SendStandard(AppEventNameExtend::EVENT_NAME_AD_IMPRESSION,
                 {{AppEventParameterNameExtend::EVENT_PARAM_AD_TYPE, adType}});
}

void EventManager::SendStandard_CompleteTutorial(const std::string& tutorialID, bool success) {
    SendStandard("fb_mobile_tutorial_completion", {{"fb_content_id", tutorialID}, {"fb_success", success ? 1 : 0}});
}

}  // namespace qd
