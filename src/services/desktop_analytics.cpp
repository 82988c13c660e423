#include "services/desktop_analytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "services/http_client.h"

namespace qd {

#ifndef __EMSCRIPTEN__  // the browser's sender: web/desktop_analytics_browser.cpp
namespace {
constexpr size_t kMaxBatch = 500;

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

struct DesktopAnalytics::State {
    std::filesystem::path queueFile;
    std::string url;
    double timeout = 5;
    std::shared_ptr<std::atomic<bool>> share;
    std::mutex fileMutex;  // the queue file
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
            SendQueue();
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
            std::lock_guard lock(fileMutex);
            // Events queued during the send stay behind the ones sent.
            std::vector<std::string> now = ReadLines(queueFile);
            const std::filesystem::path temp = queueFile.string() + ".tmp";
            {
                std::ofstream out(temp, std::ios::trunc | std::ios::binary);
                for (size_t i = n; i < now.size(); ++i) out << now[i] << '\n';
            }
            std::error_code ec;
            std::filesystem::rename(temp, queueFile, ec);
            if (ec) {
                log::Error("analytics: cannot update the queue file {}: {}", queueFile.string(),
                           ec.message());
                return;
            }
        }
    }

    void Wake() {
        {
            std::lock_guard lock(mutex);
            sendWanted = true;
        }
        wake.notify_all();
    }
};
#endif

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

#ifndef __EMSCRIPTEN__
DesktopAnalytics::DesktopAnalytics(AnalyticsOptions options, bool shareUsage)
    : options_(std::move(options)), share_(std::make_shared<std::atomic<bool>>(shareUsage)) {
    if (options_.dir.empty()) return;
    // The game makes its data folder only when it first saves; events come before that.
    std::error_code ignored;
    std::filesystem::create_directories(options_.dir, ignored);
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
    const std::string line = EventLine(name, params, time, options_.session);
    if (!Append(options_.dir / kLogFile, line))
        log::Warn("analytics: cannot write {}", (options_.dir / kLogFile).string());
    if (!state_ || !share_->load()) return;
    std::lock_guard lock(state_->fileMutex);
    Append(state_->queueFile, line);
}

void DesktopAnalytics::Tick(double realNow) {
    if (!state_) return;
    if (nextSend_ < 0) nextSend_ = realNow + options_.batchSeconds;
    if (realNow + 1e-6 < nextSend_) return;
    nextSend_ = realNow + options_.batchSeconds;
    state_->Wake();
}
#endif

}  // namespace qd
