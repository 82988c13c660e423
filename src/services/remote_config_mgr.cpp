#include "services/remote_config_mgr.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <exception>
#include <memory>
#include <thread>

#include "context/settings.h"
#include "engine/log.h"
#include "services/http_client.h"
#include "services/main_thread_dispatcher.h"

namespace qd {

namespace {
// "2026-12-24 09:30:00Z"
std::string UtcText(double epochSeconds) {
    const std::time_t t = static_cast<std::time_t>(std::clamp(epochSeconds, 0.0, 253402300799.0));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%SZ", &tm);
    return out;
}
}  // namespace

void RemoteConfigMgr::OnInit() {
    url_ = Settings::Instance().GetString("remoteConfig.url");
    // The desktop's service is the address itself: available when there is one.
    dependencyStatus =
        ParseHttpUrl(url_) ? RemoteDependencyStatus::Available : RemoteDependencyStatus::UnavailableOther;
    if (dependencyStatus == RemoteDependencyStatus::Available)
        InitializeRemoteService();
    else
        log::Error("Could not resolve all remote config dependencies: UnavailableOther (no address: \"{}\")",
                   url_);
}

void RemoteConfigMgr::InitializeRemoteService() {
    // Must come before the fetch, because a successful answer is merged over these defaults.
    defaults_ = {{SortMapKey, ""}};
    active_ = defaults_;
    log::Info("RemoteConfig configured and ready!");
    isRemoteInitialized = true;
    FetchDataAsync();
}

void RemoteConfigMgr::QueueFetchOutcome(const HttpResult& r, ActionQueue& main) {
    FetchTaskState task = FetchTaskState::Faulted;
    LastFetchStatus status = LastFetchStatus::Failure;
    FetchFailureReason reason = FetchFailureReason::Error;
    double until = 0;
    std::map<std::string, std::string> values;
    const bool ok = r.error.empty() && r.status >= 200 && r.status < 300;
    if (ok) {
        task = FetchTaskState::Completed;
        // Parsed here, off the frame; an answer that is no object (or one too big to hold) fails
        // the fetch.
        try {
            if (auto answer = ReadAnswer(r.body)) {
                status = LastFetchStatus::Success;
                reason = FetchFailureReason::None;
                values = std::move(*answer);
            }
        } catch (const std::exception& e) {
            log::Error("remote config: the answer could not be read: {}", e.what());
        }
    } else if (r.status == 429) {
        reason = FetchFailureReason::Throttled;
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        until = now + std::max(0.0, r.retryAfterSeconds);
    } else if (!r.error.empty()) {
        log::Warn("remote config: {}", r.error);
    }
    main.Enqueue([task, status, reason, until, values = std::move(values)] {
        if (RemoteConfigMgr* m = InstanceNotAutoCreate())
            m->FetchComplete(task, status, reason, until, values);
    });
}

#ifndef __EMSCRIPTEN__  // the browser's fetch: web/remote_config_browser.cpp
void RemoteConfigMgr::FetchDataAsync() {
    log::Info("Fetching data...");
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    const double timeout = Settings::Instance().GetNumber("remoteConfig.timeoutSeconds", 10);
    std::thread([url = url_, timeout, main] {
        // A worker's failure is a failed fetch, never the end of the game.
        HttpResult r;
        try {
            r = HttpGet(url, timeout, kMaxConfigBytes);
        } catch (const std::exception& e) {
            r = HttpResult{};
            r.error = std::string("the fetch failed: ") + e.what();
        }
        QueueFetchOutcome(r, *main);
    }).detach();
}
#endif

void RemoteConfigMgr::FetchComplete(FetchTaskState task, LastFetchStatus status, FetchFailureReason reason,
                                    double throttledUntil, const std::map<std::string, std::string>& values) {
    fetchDone_ = true;
    if (task == FetchTaskState::Canceled)
        log::Info("Fetch canceled.");
    else if (task == FetchTaskState::Faulted)
        log::Info("Fetch encountered an error.");
    else
        log::Info("Fetch completed successfully!");
    fetched_ = status == LastFetchStatus::Success ? values : std::map<std::string, std::string>();
    switch (status) {
        case LastFetchStatus::Success:
            active_ = defaults_;
            for (auto& [key, value] : fetched_) active_[key] = value;
            OnGetRemoteConfig();
            break;
        case LastFetchStatus::Failure:
            if (reason == FetchFailureReason::Throttled)
                log::Info("Fetch throttled until {}", UtcText(throttledUntil));
            else if (reason == FetchFailureReason::Error)
                log::Info("Fetch failed for unknown reason");
            break;
        case LastFetchStatus::Pending: log::Info("Latest Fetch call still pending."); break;
    }
}

std::optional<std::map<std::string, std::string>> RemoteConfigMgr::ReadAnswer(const std::string& body) {
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    std::map<std::string, std::string> values;
    for (auto& [key, value] : doc.items())
        values[key] = value.is_string() ? value.get<std::string>() : value.dump();
    return values;
}

std::vector<int> RemoteConfigMgr::ParseSortMaps(const std::string& value) {
    std::vector<int> out;
    size_t start = 0;
    for (;;) {
        const size_t comma = value.find(',', start);
        const size_t end = comma == std::string::npos ? value.size() : comma;
        int n = 0;
        const char* first = value.data() + start;
        const char* last = value.data() + end;
        auto [ptr, ec] = std::from_chars(first, last, n);
        // Refuses an empty piece, a number too big for int and trailing characters. "3,1,2" gives
        // three numbers, while "3,,2", "3,1," and "3, 1" all give an empty list, never a partial
        // one.
        if (first == last || ec != std::errc() || ptr != last) return {};
        out.push_back(n);
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

void RemoteConfigMgr::OnGetRemoteConfig() {
    try {
        const std::string value = active_[SortMapKey];
        log::Info("获取来源{}", fetched_.count(SortMapKey) ? "Remote" : "Default");
        log::Info("获取到的远程配置{}", value);
        // Cleared before the empty check, so a list from an earlier fetch does not outlive a value
        // that is now empty.
        sortMaps_.clear();
        if (value.empty()) {
            log::Info("远端没有配置,使用本地配置");
            return;
        }
        sortMaps_ = ParseSortMaps(value);
        if (sortMaps_.empty())
            log::Error("sortMapsInt cout is zero!");
        else
            log::Info("地图排序远端配置获取成功");
    } catch (const std::exception& e) {
        log::Error("{}", e.what());
    }
}

}  // namespace qd
