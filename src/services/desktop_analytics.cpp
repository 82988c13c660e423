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
#include "services/analytics_queue.h"
#include "services/http_client.h"

namespace qd {

#ifndef __EMSCRIPTEN__  // the browser's sender: web/desktop_analytics_browser.cpp
namespace {
constexpr size_t kMaxBatch = 500;
}  // namespace

// The sending thread: woken at start, every batch interval and at quit.
struct DesktopAnalytics::State {
    std::shared_ptr<AnalyticsQueue> queue;
    std::string url;
    double timeout = 5;
    std::shared_ptr<std::atomic<bool>> share;
    std::mutex mutex;
    std::condition_variable wake, idle;
    bool sendWanted = false, stop = false, sending = false, finished = false;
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
            const std::vector<std::string> batch = queue->NextBatch(kMaxBatch);
            if (batch.empty()) return;
            std::string body;
            for (const std::string& line : batch) body += line + "\n";
            const HttpResult r = HttpPost(url, body, "application/x-ndjson", timeout);
            if (r.status < 200 || r.status >= 300) {
                log::Warn("analytics: a batch of {} events waits for the endpoint ({})", batch.size(),
                          r.error.empty() ? std::to_string(r.status) : r.error);
                return;
            }
            if (!queue->Accepted(batch.size())) return;
        }
    }

    void Wake() {
        {
            std::lock_guard lock(mutex);
            // A flag, not a count: several wakes during one send lead to a single further pass.
            sendWanted = true;
        }
        wake.notify_all();
    }
};
#endif

std::string NewSessionId() {
    std::random_device rd;
    std::ostringstream out;
    // The hex parts are not padded, so the length of the id varies.
    for (int i = 0; i < 4; ++i) out << std::hex << (static_cast<uint32_t>(rd()) | 0u);
    return out.str();
}

std::string DesktopAnalytics::EventLine(const std::string& name, const AnalyticsParams& params, double time,
                                        const std::string& session) {
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // Parameters keep their order, and a repeated key keeps its first place but takes the last
    // value.
    for (auto& [key, value] : params) std::visit([&, &key = key](auto& v) { p[key] = v; }, value);
    nlohmann::ordered_json e;
    e["name"] = name;
    e["params"] = std::move(p);
    e["time"] = time;
    e["session"] = session;
    // Without an indent the dump has no line breaks, and those inside texts are escaped, so one
    // event is one line, as the queue's reader needs. Invalid UTF-8 is replaced instead of
    // throwing.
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
    queue_ = std::make_shared<AnalyticsQueue>(options_.dir / kQueueFile);
    StartSender();  // what waited from earlier runs goes first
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
    if (!queue_ || !share_->load()) return;
    if (!queue_->Append(line, &err))
        log::Warn("analytics: cannot queue an event in {}: {}", queue_->file().string(), err);
}

void DesktopAnalytics::Tick(double realNow) {
    if (!state_) return;
    if (nextSend_ < 0) nextSend_ = realNow + options_.batchSeconds;
    if (realNow + 1e-6 < nextSend_) return;
    nextSend_ = realNow + options_.batchSeconds;
    WakeSender();
}

#ifndef __EMSCRIPTEN__
void DesktopAnalytics::StartSender() {
    state_ = std::make_shared<State>();
    state_->queue = queue_;
    state_->url = options_.url;
    state_->timeout = options_.requestTimeoutSeconds;
    state_->share = share_;
    state_->sendWanted = true;
    state_->thread = std::thread([s = state_] { s->Run(); });
}

void DesktopAnalytics::WakeSender() { state_->Wake(); }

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
#endif

}  // namespace qd
