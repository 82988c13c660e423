// The desktop's analytics service. Every event is appended as one JSON line to analytics.jsonl in
// the data folder; past logFileBytes that file becomes analytics.jsonl.1 (replacing the one
// before), so the newest events are kept in two files. With an endpoint set and usage sharing on,
// it is also queued on disk (analytics-queue.jsonl) and POSTed in batches of newline-delimited
// JSON from a background thread: the queue at start, then every batch interval of the loop's real
// clock, and once more at quit (waiting at most quitWaitSeconds of wall time). A batch leaves the
// queue only once the endpoint accepted it and the rest of the queue is wholly on disk, so nothing
// is lost offline or on a full disk, and a batch is sent twice only after a crash between the
// send and its answer or a failed rewrite. No file is written through a link, and a queue that is
// a link is not sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace qd {

class AnalyticsQueue;

using AnalyticsValue = std::variant<std::string, int64_t, double>;
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsOptions {
    std::filesystem::path dir;  // empty: nothing is written or sent
    std::string url;            // empty: nothing is sent
    std::string session;
    double batchSeconds = 10;
    double quitWaitSeconds = 2;
    double requestTimeoutSeconds = 5;
    uint64_t logFileBytes = 2 * 1024 * 1024;
};

class DesktopAnalytics {
public:
    static constexpr const char* kLogFile = "analytics.jsonl";
    static constexpr const char* kOlderLogFile = "analytics.jsonl.1";
    static constexpr const char* kQueueFile = "analytics-queue.jsonl";

    DesktopAnalytics(AnalyticsOptions options, bool shareUsage);
    ~DesktopAnalytics();

    // Main thread. `time` is UTC seconds since the epoch.
    void LogEvent(const std::string& name, const AnalyticsParams& params, double time);
    // Main thread, once per frame: sends a batch when the interval has passed.
    void Tick(double realNow);
    void SetShareUsage(bool on) { share_->store(on); }

    // One event as its JSON line (without the newline).
    static std::string EventLine(const std::string& name, const AnalyticsParams& params, double time,
                                 const std::string& session);

    struct State;

private:
    // The sender is the platform's: a worker thread on the desktop, the page's fetch in a browser.
    void StartSender();
    void WakeSender();

    AnalyticsOptions options_;
    std::shared_ptr<std::atomic<bool>> share_;
    std::shared_ptr<AnalyticsQueue> queue_;  // with an endpoint
    std::shared_ptr<State> state_;           // the sender's
    double nextSend_ = -1;
    uint64_t logBytes_ = 0;  // in analytics.jsonl
    bool logWarned_ = false;
};

// A fresh id for this run's events.
std::string NewSessionId();

}  // namespace qd
