// A bare game context that steps frames as the loop does (updates, scheduler, the main-thread
// drain), with no windows, screens or game flow: what the service tests need, and all the
// thread-sanitizer build compiles.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "context/context.h"
#include "engine/engine.h"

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

}  // namespace qd::test
