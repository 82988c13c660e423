#include "services/desktop_analytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "engine/kv_store.h"
#include "engine/log.h"
#include "services/http_client.h"

namespace qd {

namespace {
constexpr size_t kMaxBatch = 500;

// The queue as it is on disk; a link there is not read (its file would be sent away).
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::string err;
    const auto text = files::ReadWholeFile(file, SIZE_MAX, /*followLink=*/false, &err);
    if (!text) {
        std::error_code ec;
        if (std::filesystem::is_symlink(file, ec))
            log::Error("analytics: the queue {} is a link; it is not read", file.string());
        return lines;
    }
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) lines.emplace_back(*text, start, end - start);
        start = end + 1;
    }
    return lines;
}
}  // namespace

struct DesktopAnalytics::State {
    std::filesystem::path queueFile;
    std::string url;
    double timeout = 5;
    std::shared_ptr<std::atomic<bool>> share;
    std::mutex fileMutex;  // the queue file
    std::mutex mutex;
    std::condition_variable wake, idle;
    bool sendWanted = false, stop = false, sending = false, finished = false;
    // Events at the head of the queue the endpoint accepted that are still on disk (the rewrite
    // failed); the sending thread's own.
    size_t acceptedAhead = 0;
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || sendWanted; });
            if (!sendWanted && stop) break;
            sendWanted = false;
            sending = true;
            lock.unlock();
            // Whatever goes wrong in a send leaves the queue for the next one; it never ends the game.
            try {
                SendQueue();
            } catch (const std::exception& e) {
                log::Error("analytics: sending failed: {}", e.what());
            }
            lock.lock();
            sending = false;
            idle.notify_all();
            // A quit that came during the send still sends what was logged meanwhile: the wait at
            // the top of the loop sees its wish and ends the loop only once nothing is wanted.
        }
        finished = true;
        idle.notify_all();
    }

    // Sends the queue batch by batch, oldest first; stops at the first batch that fails.
    void SendQueue() {
        while (share->load()) {
            // What the endpoint took but the queue still holds goes first, unsent.
            if (acceptedAhead) {
                if (!DropHead(acceptedAhead)) return;
                acceptedAhead = 0;
            }
            std::vector<std::string> lines;
            {
                std::lock_guard lock(fileMutex);
                lines = ReadLines(queueFile);
            }
            if (lines.empty()) return;
            const size_t n = std::min(lines.size(), kMaxBatch);
            std::string body;
            for (size_t i = 0; i < n; ++i) body += lines[i] + "\n";
            const HttpResult r = HttpPost(url, body, "application/x-ndjson", timeout);
            if (r.status < 200 || r.status >= 300) {
                log::Warn("analytics: a batch of {} events waits for the endpoint ({})", n,
                          r.error.empty() ? std::to_string(r.status) : r.error);
                return;
            }
            if (!DropHead(n)) {
                acceptedAhead = n;
                return;
            }
        }
    }

    // Takes the first n lines off the queue; events queued meanwhile stay behind them. The rest
    // replaces the queue only once it is wholly on disk: a failed write (a full disk) keeps the
    // old queue, and nothing is lost.
    bool DropHead(size_t n) {
        std::lock_guard lock(fileMutex);
        const std::vector<std::string> now = ReadLines(queueFile);
        std::string rest;
        for (size_t i = n; i < now.size(); ++i) rest += now[i] + '\n';
        const std::filesystem::path temp = queueFile.string() + ".tmp";
        std::string err;
        if (!files::WriteNewFile(temp, rest, &err)) {
            log::Error("analytics: cannot write the rest of the queue to {} ({}); the queue stays as it was",
                       temp.string(), err);
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
        std::error_code ec;
        std::filesystem::rename(temp, queueFile, ec);
        if (ec) {
            log::Error("analytics: cannot update the queue file {}: {}", queueFile.string(), ec.message());
            return false;
        }
        return true;
    }

    void Wake() {
        {
            std::lock_guard lock(mutex);
            sendWanted = true;
        }
        wake.notify_all();
    }
};

std::string NewSessionId() {
    std::random_device rd;
    std::ostringstream out;
    for (int i = 0; i < 4; ++i) out << std::hex << (static_cast<uint32_t>(rd()) | 0u);
    return out.str();
}

std::string DesktopAnalytics::EventLine(const std::string& name, const AnalyticsParams& params, double time,
                                        const std::string& session) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    for (auto& [key, value] : params) std::visit([&, &key = key](auto& v) { p[key] = v; }, value);
    nlohmann::ordered_json e;
    e["name"] = name;
    e["params"] = std::move(p);
    e["time"] = time;
    e["session"] = session;
    return e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

DesktopAnalytics::DesktopAnalytics(AnalyticsOptions options, bool shareUsage)
    : options_(std::move(options)), share_(std::make_shared<std::atomic<bool>>(shareUsage)) {
    if (options_.dir.empty()) return;
    // The game makes its data folder only when it first saves; events come before that.
    std::error_code ignored;
    std::filesystem::create_directories(options_.dir, ignored);
    const auto size = std::filesystem::file_size(options_.dir / kLogFile, ignored);
    logBytes_ = ignored ? 0 : size;
    if (options_.url.empty()) return;
    state_ = std::make_shared<State>();
    state_->queueFile = options_.dir / kQueueFile;
    state_->url = options_.url;
    state_->timeout = options_.requestTimeoutSeconds;
    state_->share = share_;
    state_->sendWanted = true;  // what waited from earlier runs goes first
    state_->thread = std::thread([s = state_] { s->Run(); });
}

DesktopAnalytics::~DesktopAnalytics() {
    if (!state_) return;
    std::unique_lock lock(state_->mutex);
    state_->sendWanted = true;
    state_->stop = true;
    state_->wake.notify_all();
    // The last batch gets a short wait; a slow endpoint keeps it queued for the next run.
    const bool done = state_->idle.wait_for(lock, std::chrono::duration<double>(options_.quitWaitSeconds),
                                            [&] { return state_->finished; });
    lock.unlock();
    if (done)
        state_->thread.join();
    else
        state_->thread.detach();  // it owns its state and ends when its request does
}

void DesktopAnalytics::LogEvent(const std::string& name, const AnalyticsParams& params, double time) {
    if (options_.dir.empty()) return;
    const std::string line = EventLine(name, params, time, options_.session) + '\n';
    const std::filesystem::path logFile = options_.dir / kLogFile;
    // The log keeps the newest events in two files of at most logFileBytes each.
    if (logBytes_ > 0 && logBytes_ + line.size() > options_.logFileBytes) {
        std::error_code ec;
        std::filesystem::rename(logFile, options_.dir / kOlderLogFile, ec);
        if (!ec) logBytes_ = 0;
    }
    std::string err;
    if (files::AppendToFile(logFile, line, &err)) {
        logBytes_ += line.size();
    } else if (!logWarned_) {
        logWarned_ = true;
        log::Warn("analytics: cannot write {}: {}", logFile.string(), err);
    }
    if (!state_ || !share_->load()) return;
    std::lock_guard lock(state_->fileMutex);
    if (!files::AppendToFile(state_->queueFile, line, &err))
        log::Warn("analytics: cannot queue an event in {}: {}", state_->queueFile.string(), err);
}

void DesktopAnalytics::Tick(double realNow) {
    if (!state_) return;
    if (nextSend_ < 0) nextSend_ = realNow + options_.batchSeconds;
    if (realNow + 1e-6 < nextSend_) return;
    nextSend_ = realNow + options_.batchSeconds;
    state_->Wake();
}

}  // namespace qd
