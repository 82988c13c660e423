// The analytics sender in the browser: the page's fetch on the main thread instead of a worker,
// the desktop's queue (analytics_queue.h). The queue goes at start and every batch interval,
// batch by batch, oldest first. The page cannot wait at its end: what is queued then waits in the
// data folder (IndexedDB) for the next visit.
#include <memory>
#include <vector>

#include "engine/log.h"
#include "services/analytics_queue.h"
#include "services/desktop_analytics.h"
#include "services/web/fetch_bridge.h"

namespace qd {

namespace {
constexpr size_t kMaxBatch = 500;
}  // namespace

struct DesktopAnalytics::State : std::enable_shared_from_this<State> {
    std::shared_ptr<AnalyticsQueue> queue;
    std::string url;
    double timeout = 5;
    std::shared_ptr<std::atomic<bool>> share;
    bool sending = false;

    // Sends the oldest batch; once the endpoint took it, the next. A send asked for during one
    // is the same chain going on.
    void SendQueue() {
        if (sending || !share->load()) return;
        const std::vector<std::string> batch = queue->NextBatch(kMaxBatch);
        if (batch.empty()) return;
        FetchRequest request;
        request.method = "POST";
        request.url = url;
        request.contentType = "application/x-ndjson";
        for (const std::string& line : batch) request.body += line + "\n";
        request.timeoutSeconds = timeout;
        request.maxBytes = kMaxAnswerBytes;
        sending = true;
        FetchAsync(request, [self = shared_from_this(), n = batch.size()](const HttpResult& r) {
            self->sending = false;
            if (r.status < 200 || r.status >= 300) {
                log::Warn("analytics: a batch of {} events waits for the endpoint ({})", n,
                          r.error.empty() ? std::to_string(r.status) : r.error);
                return;
            }
            if (self->queue->Accepted(n)) self->SendQueue();
        });
    }
};

void DesktopAnalytics::StartSender() {
    state_ = std::make_shared<State>();
    state_->queue = queue_;
    state_->url = options_.url;
    state_->timeout = options_.requestTimeoutSeconds;
    state_->share = share_;
    state_->SendQueue();
}

void DesktopAnalytics::WakeSender() { state_->SendQueue(); }

// A request still running keeps its state and ends on its own.
DesktopAnalytics::~DesktopAnalytics() = default;

}  // namespace qd
