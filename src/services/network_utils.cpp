#include "services/network_utils.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "context/context.h"
#include "context/settings.h"
#include "engine/log.h"
#include "services/event_manager.h"
#include "services/http_client.h"
#include "services/main_thread_dispatcher.h"

namespace qd {

namespace {
// Checks still running, shared with their threads.
struct InFlight {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
};

// One per context: the last state, and the quit's short wait for the checks still running.
struct Connectivity : Singleton<Connectivity> {
    std::string state;
    std::shared_ptr<InFlight> inFlight = std::make_shared<InFlight>();
    ~Connectivity() override {
        std::unique_lock lock(inFlight->mutex);
        inFlight->done.wait_for(lock, std::chrono::seconds(1), [&] { return inFlight->count == 0; });
    }
};
}  // namespace

#ifndef __EMSCRIPTEN__  // the browser's check: web/network_utils_browser.cpp
std::string NetworkUtils::NetState() {
    std::error_code ec;
    std::filesystem::directory_iterator it("/sys/class/net", ec);
    if (ec) return "unknow";
    for (const auto& entry : it) {
        if (entry.path().filename() == "lo") continue;
        std::ifstream in(entry.path() / "operstate");
        std::string state;
        in >> state;
        if (state == "up") return "unknow";  // reachable, by some network a desktop cannot name
    }
    return "notReachable";
}

std::string NetworkUtils::mState() { return Connectivity::Instance().state; }

void NetworkUtils::checkInternetConnection(std::function<void(bool)> action) {
    Settings& s = Settings::Instance();
    const std::string url = s.GetString("connectivity.url");
    const double timeout = s.GetNumber("connectivity.timeoutSeconds", 10);
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    std::shared_ptr<InFlight> inFlight = Connectivity::Instance().inFlight;
    {
        std::lock_guard lock(inFlight->mutex);
        ++inFlight->count;
    }
    std::thread([url, timeout, main, inFlight, action = std::move(action)] {
        const HttpResult r = HttpGet(url, timeout);
        const bool connected = r.error.empty();
        main->Enqueue([action, connected] {
            if (action) action(connected);
        });
        std::lock_guard lock(inFlight->mutex);
        --inFlight->count;
        inFlight->done.notify_all();
    }).detach();
}
#endif

void NetworkUtils::ReportNetState() {
    checkInternetConnection([](bool connected) {
        std::string state = NetState();
        if (!connected) state = "neterror";
        Connectivity::Instance().state = state;
        log::Debug("net state {} connected {}", state, connected);
        EventManager::SendNetState(connected);
    });
}

}  // namespace qd
