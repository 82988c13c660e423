#include "services/network_utils.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "context/context.h"
#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "services/event_manager.h"
#include "services/http_client.h"
#include "services/main_thread_dispatcher.h"
#include "services/sdk_third_part.h"

namespace qd {

namespace {
// Checks still running and the reports of those that ended, shared with their threads.
struct InFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
    std::vector<std::function<void()>> reports;

    // Main thread: the reports that came in, in their order.
    void RunReports() {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard lock(mutex);
            ready.swap(reports);
        }
        for (auto& report : ready) report();
    }
    void WaitIdle(double seconds) {
        std::unique_lock lock(mutex);
        done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return count == 0; });
    }
    bool Busy() {
        std::lock_guard lock(mutex);
        return count > 0;
    }
};

constexpr double kQuitWaitSeconds = 1;

// One per context: the last state, the checks in flight, and whether the quit waits for them.
struct Connectivity : Singleton<Connectivity> {
    std::string state;
    std::shared_ptr<InFlight> inFlight = std::make_shared<InFlight>();
    bool quitHooked = false;
    ~Connectivity() override { inFlight->WaitIdle(kQuitWaitSeconds); }
};
}  // namespace

#ifndef __EMSCRIPTEN__  // the browser's check: web/network_utils_browser.cpp
std::string NetworkUtils::NetState() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/sys/class/net", ec);
    if (ec) return "unknow";
    for (const auto& entry : it) {
        // The loopback interface says nothing about an outside connection.
        if (entry.path().filename() == "lo") continue;
        std::ifstream in(entry.path() / "operstate");
        std::string state;
        in >> state;
        // A state file that cannot be read leaves the text empty, so that interface counts as
        // down.
        if (state == "up") return "unknow";  // reachable, by some network a desktop cannot name
    }
    return "notReachable";
}

std::string NetworkUtils::mState() { return Connectivity::Instance().state; }

namespace {
bool Headless() {
    const Engine* e = Engine::CurrentOrNull();
    return e && e->platform && e->platform->headless();
}
}  // namespace

void NetworkUtils::checkInternetConnection(std::function<void(bool)> action) {
    Settings& s = Settings::Instance();
    const std::string url = s.GetString("connectivity.url");
    const double timeout = s.GetNumber("connectivity.timeoutSeconds", 10);
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    Connectivity& connectivity = Connectivity::Instance();
    std::shared_ptr<InFlight> inFlight = connectivity.inFlight;
    if (!connectivity.quitHooked) {
        connectivity.quitHooked = true;
        Engine::Current().onApplicationQuit.push_back([inFlight] {
            inFlight->WaitIdle(kQuitWaitSeconds);
            inFlight->RunReports();
        });
    }
    {
        std::lock_guard lock(inFlight->mutex);
        ++inFlight->count;
    }
    std::thread([url, timeout, main, inFlight, action = std::move(action)] {
        bool connected = false;
        try {
            connected = HttpGet(url, timeout).error.empty();
        } catch (const std::exception& e) {
            log::Error("connectivity: the check failed: {}", e.what());
        }
        {
            std::lock_guard lock(inFlight->mutex);
            inFlight->reports.push_back([action, connected] {
                if (action) action(connected);
            });
            --inFlight->count;
        }
        inFlight->done.notify_all();
        main->Enqueue([inFlight] { inFlight->RunReports(); });
    }).detach();
    // Headless frames pass far faster than the wall's seconds: the answer is taken in this frame
    // (the drain runs what it queues), so a run sees its checks at the game's pace.
    if (Headless())
        main->Enqueue([inFlight, timeout] {
            inFlight->WaitIdle(timeout + 1);
            inFlight->RunReports();
        });
}
#endif

void NetworkUtils::ReportNetState() {
    if (Settings::Instance().GetString("connectivity.url").empty() || !ShareUsageData::Get()) return;
    if (Connectivity::Instance().inFlight->Busy()) {
        log::Info("connectivity: the previous check is still running; this one is skipped");
        return;
    }
    checkInternetConnection([](bool connected) {
        std::string state = NetState();
        if (!connected) state = "neterror";
        Connectivity::Instance().state = state;
        log::Debug("net state {} connected {}", state, connected);
        EventManager::SendNetState(connected);
    });
}

}  // namespace qd
