// The analytics sender in the browser: the desktop's queue rules, sent through the page's fetch on
// the main thread instead of a worker. Events are appended to analytics.jsonl and, with an endpoint
// and usage sharing on, to the queue file; the queue goes at start and every batch interval, batch
// by batch, oldest first, and a batch leaves it only once the endpoint answered 2xx. The page
// cannot wait at its end: what is queued then waits in the data folder (IndexedDB) for the next
// visit.
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "services/desktop_analytics.h"
#include "services/web/fetch_bridge.h"

namespace qd {

namespace {
constexpr size_t kMaxBatch = 500;
constexpr size_t kMaxAnswerBytes = 64 * 1024;  // the endpoint's answer is not read

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

bool Append(const std::filesystem::path& file, const std::string& line) {
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}
}  // namespace

struct DesktopAnalytics::State : std::enable_shared_from_this<State> {
    std::filesystem::path queueFile;
    std::string url;
    double timeout = 5;
    std::shared_ptr<std::atomic<bool>> share;
    bool sending = false;

    // Sends the oldest batch; once the endpoint took it, the next. A send asked for during one
    // is the same chain going on.
    void SendQueue() {
        if (sending || !share->load()) return;
        const std::vector<std::string> lines = ReadLines(queueFile);
        if (lines.empty()) return;
        const size_t n = std::min(lines.size(), kMaxBatch);
        FetchRequest request;
        request.method = "POST";
        request.url = url;
        request.contentType = "application/x-ndjson";
        for (size_t i = 0; i < n; ++i) request.body += lines[i] + "\n";
        request.timeoutSeconds = timeout;
        request.maxBytes = kMaxAnswerBytes;
        sending = true;
        FetchAsync(request, [self = shared_from_this(), n](const HttpResult& r) {
            self->sending = false;
            if (r.status < 200 || r.status >= 300) {
                log::Warn("analytics: a batch of {} events waits for the endpoint ({})", n,
                          r.error.empty() ? std::to_string(r.status) : r.error);
                return;
            }
            if (self->DropSent(n)) self->SendQueue();
        });
    }

    // Events queued during the send stay behind the ones sent.
    bool DropSent(size_t n) {
        const std::vector<std::string> now = ReadLines(queueFile);
        const std::filesystem::path temp = queueFile.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc | std::ios::binary);
            for (size_t i = n; i < now.size(); ++i) out << now[i] << '\n';
        }
        std::error_code ec;
        std::filesystem::rename(temp, queueFile, ec);
        if (ec)
            log::Error("analytics: cannot update the queue file {}: {}", queueFile.string(), ec.message());
        return !ec;
    }
};

DesktopAnalytics::DesktopAnalytics(AnalyticsOptions options, bool shareUsage)
    : options_(std::move(options)), share_(std::make_shared<std::atomic<bool>>(shareUsage)) {
    if (options_.dir.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(options_.dir, ignored);
    if (options_.url.empty()) return;
    state_ = std::make_shared<State>();
    state_->queueFile = options_.dir / kQueueFile;
    state_->url = options_.url;
    state_->timeout = options_.requestTimeoutSeconds;
    state_->share = share_;
    state_->SendQueue();  // what waited from earlier visits goes first
}

// A request still running keeps its state and ends on its own.
DesktopAnalytics::~DesktopAnalytics() = default;

void DesktopAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params, double time) {
    if (options_.dir.empty()) return;
    const std::string line = EventLine(name, params, time, options_.session);
    if (!Append(options_.dir / kLogFile, line))
        log::Warn("analytics: cannot write {}", (options_.dir / kLogFile).string());
    if (state_ && share_->load()) Append(state_->queueFile, line);
}

void DesktopAnalytics::Tick(double realNow) {
    if (!state_) return;
    if (nextSend_ < 0) nextSend_ = realNow + options_.batchSeconds;
    if (realNow + 1e-6 < nextSend_) return;
    nextSend_ = realNow + options_.batchSeconds;
    state_->SendQueue();
}

}  // namespace qd
