// A bare game context that steps frames as the loop does (updates, scheduler, the main-thread
// drain), with no windows, screens or game flow: what the service tests need, and all the
// thread-sanitizer build compiles.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "context/context.h"
#include "context/settings.h"
#include "engine/engine.h"
#include "services/analytics_log.h"
#include "services/remote_config_mgr.h"

namespace qd::test {

class ServiceWorld {
public:
    explicit ServiceWorld(bool withDataDir = false) {
        if (withDataDir) {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "quadrille-services-XXXXXX").string();
            if (mkdtemp(pattern.data())) dir_ = pattern;
        }
        ContextOptions o;
        o.dataDir = dir_;
        context_ = std::make_unique<GameContext>(o);
    }
    ~ServiceWorld() {
        context_.reset();
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    const std::filesystem::path& dir() const { return dir_; }
    Engine& engine() { return context_->engine(); }

    void Frame() {
        Engine& e = engine();
        e.clock.Advance(1.0 / 60);
        e.scene.RunUpdate();
        e.scheduler.Update();
        e.scene.RunLateUpdate();
        if (e.drainMainThread) e.drainMainThread();
        e.scene.FlushDestroyed();
    }
    void RunFor(double seconds) {
        for (int i = static_cast<int>(seconds * 60 + 0.5); i > 0; --i) Frame();
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<GameContext> context_;
};

// Runs frames until `done` or five seconds of wall time (the requests are local and quick).
template <class Done>
bool FramesUntil(ServiceWorld& world, Done done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Starts the remote configuration on `url` and runs frames until its fetch has ended; false when
// it never did.
inline bool FetchRemoteConfig(ServiceWorld& world, const std::string& url) {
    Settings::Instance().Set("remoteConfig.url", url);
    RemoteConfigMgr& m = RemoteConfigMgr::Instance();
    m.Init();
    return FramesUntil(world, [&] { return m.fetchDone(); });
}

// How many connectivity reports were sent.
inline int NetStates() {
    int n = 0;
    for (const SentEvent& e : AnalyticsLog::Instance().events()) n += e.name == "s_netstate";
    return n;
}

}  // namespace qd::test
