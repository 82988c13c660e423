#include "engine/engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/log.h"
#include "engine/prefab.h"

namespace qd {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineOptions options)
    : assets(options.assets),
      prefs(options.dataDir.empty() ? std::filesystem::path() : options.dataDir / "prefs.json"),
      random(options.seed),
      cosmetic(options.seed ^ 0x9e3779b97f4a7c15ULL),
      dataDir(options.dataDir),
      previous_(g_current) {
    g_current = this;
    RegisterBuiltinComponents();
    prefs.Load();
    scene.onNodeDestroyed.push_back([this](Node* n) {
        tweens.Kill(n);
        scheduler.StopOwnedBy(n);
    });
}

Engine::~Engine() {
    // Runs before the pointer is restored, so code triggered by node teardown still finds this
    // engine through Current().
    scene.Clear();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) {
        std::fprintf(stderr, "no engine is running\n");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

Node* Engine::Instantiate(std::string_view prefabPath, Node* parent) {
    auto doc = assets.Prefab(prefabPath);
    if (!doc) return nullptr;
    auto tree = BuildPrefab(*doc, assets, prefabPath);
    if (!tree) return nullptr;
    tree->name += "(Clone)";
    return scene.Adopt(std::move(tree), parent);
}

Node* Engine::Instantiate(const Node& original, Node* parent) {
    auto tree = original.CloneTree();
    tree->name += "(Clone)";
    return scene.Adopt(std::move(tree), parent);
}

}  // namespace qd
