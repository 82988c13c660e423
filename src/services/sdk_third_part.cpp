/*
 * Starts the outside services once and passes game events on to the analytics service. Init builds
 * that service from the settings; before it has run, SendEvent, Tick and SetShareUsage have
 * nothing to pass their calls to. SendEvent converts the values and stamps the event with
 * wall-clock time, while Tick drives the service by the clock its caller hands in. The usage
 * switch is kept in the preferences, read in Init and pushed to a running service by
 * ShareUsageData::Set.
 */
#include "services/sdk_third_part.h"

#include <chrono>

#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/crash_reporter.h"
#include "services/main_thread_dispatcher.h"

namespace qd {

// Only the exact text "0" means off; a missing key reads as "1", which makes the switch on by
// default.
bool ShareUsageData::Get() { return Engine::Current().prefs.GetString(kKey, "1") != "0"; }

void ShareUsageData::Set(bool on) {
    Engine& e = Engine::Current();
    e.prefs.SetString(kKey, on ? "1" : "0");
    e.prefs.Save();
    // Changing the switch must not create the services. If none exist yet, the saved value is
    // enough, because Init reads it when it builds the analytics object.
    if (SDK_ThirdPart* services = SDK_ThirdPart::InstanceNotAutoCreate()) services->SetShareUsage(on);
}

SDK_ThirdPart::~SDK_ThirdPart() = default;

void SDK_ThirdPart::Init() {
    if (inited_) return;
    inited_ = true;
    Settings& s = Settings::Instance();
    const std::filesystem::path dataDir = GameContext::Current().options().dataDir;

    CrashReporter::Install(dataDir, s.GetString("crashReporter.appId"));
    log::Info("second advert network: none on this platform");
    log::Info("social SDK: none on this platform; its events are dropped");

    AnalyticsOptions o;
    o.dir = dataDir;
    o.url = s.GetString("analytics.url");
    o.session = session_;
    o.batchSeconds = s.GetNumber("analytics.batchSeconds", 10);
    o.quitWaitSeconds = s.GetNumber("analytics.quitWaitSeconds", 2);
    analytics_ = std::make_unique<DesktopAnalytics>(o, ShareUsageData::Get());
    // The desktop service needs nothing more: its check answers "available" at once, but through
    // the dispatcher as a phone's would from another thread.
    analyticsReady_ = true;
    // The lambda looks the instance up again when it runs instead of capturing this, since the
    // services may be gone by then.
    MainThreadDispatcher::Instance().Enqueue([] {
        if (SDK_ThirdPart* services = SDK_ThirdPart::InstanceNotAutoCreate())
            services->SendEvent("SDK", {{"analytics_start", std::string("Success")}});
    });
    log::Info("analytics: started{}", o.url.empty() ? " (local file only)" : ", sending to " + o.url);
}

AnalyticsParams SDK_ThirdPart::ToAnalyticsParams(const EventParams& dict) {
    AnalyticsParams out;
    out.reserve(dict.size());
    for (auto& [key, value] : dict) {
        if (auto* i = std::get_if<int>(&value))
            out.emplace_back(key, int64_t{*i});
        else if (auto* t = std::get_if<std::string>(&value))
            out.emplace_back(key, *t);
        else if (auto* f = std::get_if<float>(&value))
            out.emplace_back(key, double{*f});
        else if (auto* d = std::get_if<double>(&value))
            out.emplace_back(key, *d);
        else if (auto* l = std::get_if<int64_t>(&value))
            out.emplace_back(key, *l);
        else {
            // With the other alternatives tried above, the value left here must be a bool;
            // std::get would throw for another type. The key stays in the output, so the result
            // has as many entries as the input.
            log::Error("{0}不支持的参数类型{1}", key, std::get<bool>(value) ? "true" : "false");
            out.emplace_back(key, std::string("error"));
        }
    }
    return out;
}

void SDK_ThirdPart::SendEvent(const std::string& eventName, const EventParams& dict) {
    if (eventName.empty()) {
        log::Error("SendEvent error");
        return;
    }
    const AnalyticsParams params = ToAnalyticsParams(dict);
    if (analyticsReady_ && analytics_) {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        analytics_->LogEvent(eventName, params, now);
    }
    // No social SDK on the desktop: socialReady_ stays false and its copy is dropped.
}

void SDK_ThirdPart::SendStandardEvent(const std::string&, const EventParams&) {}

void SDK_ThirdPart::Tick(double realNow) {
    if (analytics_) analytics_->Tick(realNow);
}

void SDK_ThirdPart::SetShareUsage(bool on) {
    if (analytics_) analytics_->SetShareUsage(on);
}

}  // namespace qd
