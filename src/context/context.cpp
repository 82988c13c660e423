#include "context/context.h"

#include <algorithm>

namespace qd {

namespace {
GameContext* g_context = nullptr;
std::filesystem::path& DefaultAssets() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

GameContext::GameContext(ContextOptions options)
    : options_(std::move(options)), previous_(g_context), outerLogLevel_(log::Get().level()) {
    if (options_.assets.empty()) options_.assets = DefaultAssets();
    g_context = this;
    engine_ = std::make_unique<Engine>(EngineOptions{options_.assets, options_.dataDir, options_.seed});
}

void GameContext::SetDefaultAssets(std::filesystem::path folder) { DefaultAssets() = std::move(folder); }

GameContext::~GameContext() {
    // Scene singletons and every other node go first, while the plain managers they may call
    // still exist; then the plain managers, newest first.
    engine_->scene.Clear();
    while (!plain_.empty()) plain_.pop_back();
    // Runs before g_context changes, so a component destroyed with the engine unregisters from
    // this context and not the outer one.
    engine_.reset();
    g_context = previous_;
    log::SetLevel(outerLogLevel_);
}

void GameContext::SetLogLevel(spdlog::level::level_enum level) { log::SetLevel(level); }

GameContext& GameContext::Current() {
    if (!g_context) {
        std::fprintf(stderr, "no game context is running\n");
        std::abort();
    }
    return *g_context;
}

GameContext* GameContext::CurrentOrNull() { return g_context; }

void GameContext::RegisterSceneSingleton(std::type_index type, void* instance) {
    scene_.emplace_back(type, instance);
}

void GameContext::UnregisterSceneSingleton(std::type_index type, void* instance) {
    // Matching the pointer as well as the type leaves another instance's entry alone.
    std::erase_if(scene_, [&](auto& e) { return e.first == type && e.second == instance; });
}

void* GameContext::FindSceneSingleton(std::type_index type) const {
    for (auto& [t, p] : scene_)
        if (t == type) return p;
    return nullptr;
}

}  // namespace qd
