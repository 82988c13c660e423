// The outside services behind the advert manager: a crash reporter, a second advert network, a
// social SDK and the analytics service, started once. On the desktop the analytics service is
// DesktopAnalytics; the social SDK and the second network are not there and say so in the log.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "context/context.h"
#include "services/analytics_log.h"
#include "services/desktop_analytics.h"

namespace qd {

// The "Share usage data" switch: on unless the player turned it off; saved under its own key.
struct ShareUsageData {
    static constexpr const char* kKey = "ShareUsageData";
    static bool Get();
    static void Set(bool on);
};

class SDK_ThirdPart : public Singleton<SDK_ThirdPart> {
public:
    ~SDK_ThirdPart() override;

    void Init();
    void SendEvent(const std::string& eventName, const EventParams& dict);
    void SendStandardEvent(const std::string& eventName, const EventParams& dict);
    // Main thread, once per frame (the advert manager hands the loop's real clock on).
    void Tick(double realNow);
    void SetShareUsage(bool on);

    bool analyticsReady() const { return analyticsReady_; }
    bool socialReady() const { return socialReady_; }
    const std::string& session() const { return session_; }

    // The analytics parameters of an event, by the value's type; a type the service has not
    // gets the text "error" and an error line.
    static AnalyticsParams ToAnalyticsParams(const EventParams& dict);

private:
    bool inited_ = false;
    std::shared_ptr<std::atomic<bool>> analyticsFlag_ = std::make_shared<std::atomic<bool>>(false);
    bool analyticsReady_ = false;
    bool socialReady_ = false;
    std::string session_ = NewSessionId();
    std::unique_ptr<DesktopAnalytics> analytics_;
};

}  // namespace qd
