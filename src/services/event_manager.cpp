/*
 * Turns each game event into a name and an ordered parameter list, then hands it to the game's log
 * and the outside services. The custom "s_" events go through Send, which refills one shared list
 * and reaches the services by way of the advert manager. The standard events go through
 * SendStandard, which takes its own list and talks to the services directly, so the shared list
 * still holds the last custom event afterwards. Both paths log the event even when nobody outside
 * is there to receive it.
 */
#include "services/event_manager.h"

#include "context/game_flow.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "services/sdk_manager.h"
#include "services/sdk_third_part.h"

namespace qd {

namespace {
// The "s_stage" of the video events: the record's level while a level runs, else "0".
std::string VideoStage() {
    // Neither lookup creates its object, so a video event sent during start-up or quit gets "0"
    // instead of bringing one back. With levelID 12 and a level running the result is "12"; back
    // in the menu it is "0" again, though the record still says 12.
    IGameFlow* flow = GameFlow();
    PlayerDataMgr* data = PlayerDataMgr::InstanceNotAutoCreate();
    if (flow && data && flow->IsRunningLevel()) return std::to_string(data->UserData().levelID);
    return "0";
}
}  // namespace

// The text is the name sent, so it must stay the same as long as reports are grouped by it. The
// switch has no default, which lets a compiler warn when an enumerator is added without its text.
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
    // Reached only by a number cast to the enum that matches no enumerator, such as 11.
    return "";
}

EventParams& EventManager::EventParms() {
    // One list per context, so tests never see another's leftovers.
    struct Holder : Singleton<Holder> {
        // Every caller of EventParms gets this same object by reference, so its contents last only
        // until the next Send.
        EventParams params;
    };
    return Holder::Instance().params;
}

void EventManager::Send(const std::string& name,
                        std::initializer_list<std::pair<std::string, EventValue>> params) {
    EventParams& shared = EventParms();
    // Replaces the old contents whole, so an empty params leaves an empty list and nothing from
    // the previous event leaks into this one.
    shared.assign(params.begin(), params.end());
    // The game's own log (tests, the state dump), then the outside services; none yet, or none
    // any more while the app quits: the event only stays in the log.
    AnalyticsLog::Instance().Record(name, shared, false);
    if (SDKManager* sdk = SDKManager::Existing()) sdk->SendEvent(name, shared);
}

void EventManager::SendStandard(const std::string& name, EventParams params) {
    // The services get the list first because the log call below moves it away; in the other order
    // they could receive an emptied one.
    if (SDK_ThirdPart* services = SDK_ThirdPart::InstanceNotAutoCreate())
        services->SendStandardEvent(name, params);
    AnalyticsLog::Instance().Record(name, std::move(params), true);
}

void EventManager::GameStart(const std::string& stage, const std::string& position) {
    Send("s_game_start", {{"s_stage", stage}, {"s_position", position}});
}

void EventManager::StageFinish(const std::string& stage, int time, int success, int get_gold, int out_gold,
                               int gold_num) {
    // The order of the pairs is the order in which the services and the log see them. One finished
    // stage makes two log entries: this custom one, then the standard one.
    Send("s_stage_finish", {{"s_stage", stage},
                            {"s_time", time},
                            {"s_success", success},
                            {"s_get_gold", get_gold},
                            {"s_out_gold", out_gold},
                            {"s_gold_num", gold_num}});
    // Sent whatever success holds, so the standard event also follows a stage finished with
    // success 0.
    SendStandard_AchieveLevel(stage);
}

void EventManager::RePlayClick(const std::string& stage) { Send("s_replay_click", {{"s_stage", stage}}); }

void EventManager::GameFinish(const std::string& stage, int time) {
    Send("s_game_finish", {{"s_stage", stage}, {"s_time", time}});
}

void EventManager::PropUse(const std::string& stage, float fillrate, const std::string& type) {
    Send("s_prop_use", {{"s_stage", stage}, {"s_fillrate", fillrate}, {"s_type", type}});
}

void EventManager::GoldPop(const std::string& position) { Send("s_gold_pop", {{"s_position", position}}); }

void EventManager::GoldGet(const std::string& position) { Send("s_gold_get", {{"s_position", position}}); }

void EventManager::Resurrection(const std::string& type, float fillrate, const std::string& level) {
    // The level travels under "s_stage", the same key the other stage events use, and comes after
    // the type and the fill rate.
    Send("s_resurrection", {{"s_type", type}, {"s_fillrate", fillrate}, {"s_stage", level}});
}

void EventManager::VideoEvent(VornixEventName name, const std::string& position) {
    // The position travels under "s_type" here, not "s_position". VideoClick("shop") during level
    // 12 sends "s_video_click" with s_type "shop" and s_stage "12".
    Send(VornixEventNameText(name), {{"s_type", position}, {"s_stage", VideoStage()}});
}

void EventManager::VideoClick(const std::string& position) {
    VideoEvent(VornixEventName::s_video_click, position);
}
void EventManager::VideoNotReady(const std::string& position) {
    VideoEvent(VornixEventName::s_video_notready, position);
}
void EventManager::VideoReward(const std::string& position) {
    VideoEvent(VornixEventName::s_video_reward, position);
}

void EventManager::InterstitialClick() { Send(VornixEventNameText(VornixEventName::s_insert_click), {}); }

void EventManager::InterstitialNotReady() {
    Send(VornixEventNameText(VornixEventName::s_insert_notready), {});
}

// The enumerator alone tells the advert kind and the outcome, so the caller must pass a request
// name here and a "_fail" name to RequestAdFail; neither method checks it.
void EventManager::RequestAd(VornixEventName adName) { Send(VornixEventNameText(adName), {}); }

void EventManager::RequestAdFail(VornixEventName adName) { Send(VornixEventNameText(adName), {}); }

// The flag goes out as the number 1 or 0, as the tutorial's success flag does below.
void EventManager::SendNetState(bool connect) { Send("s_netstate", {{"connect", connect ? 1 : 0}}); }

void EventManager::SendStandard_AchieveLevel(const std::string& level) {
    SendStandard("fb_mobile_level_achieved", {{"fb_level", level}});
}

void EventManager::SendStandard_AdClick(const std::string& adType) {
    SendStandard(AppEventNameExtend::EVENT_NAME_AD_CLICK,
                 {{AppEventParameterNameExtend::EVENT_PARAM_AD_TYPE, adType}});
}

void EventManager::SendStandard_AdCompression(const std::string& adType) {
    SendStandard(AppEventNameExtend::EVENT_NAME_AD_IMPRESSION,
                 {{AppEventParameterNameExtend::EVENT_PARAM_AD_TYPE, adType}});
}

void EventManager::SendStandard_CompleteTutorial(const std::string& tutorialID, bool success) {
    // Unlike the level event, this one has no custom "s_" twin: only the standard path carries it.
    SendStandard("fb_mobile_tutorial_completion",
                 {{"fb_content_id", tutorialID}, {"fb_success", success ? 1 : 0}});
}

}  // namespace qd
