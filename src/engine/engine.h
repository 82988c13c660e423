// The engine instance: clocks, scheduler, tweens, input, scene, assets, preferences and the random
// source of one running game. Exactly one is current at a time (tests make a fresh one per test);
// Engine::Current() is a global in all but name and is not thread-safe: main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/kv_store.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/scheduler.h"
#include "engine/tween.h"

namespace qd {

class Platform;

struct EngineOptions {
    std::filesystem::path assets;   // the asset folder
    std::filesystem::path dataDir;  // empty: preferences live in memory only
    uint64_t seed = 1;
};

class Engine {
public:
    explicit Engine(EngineOptions options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine; aborts with a message when there is none.
    static Engine& Current();
    static Engine* CurrentOrNull();

    Clock clock;
    Scheduler scheduler{clock};
    Tweens tweens;
    Input input;
    AssetStore assets;
    KeyValueStore prefs;
    Random random;
    // The draws of effects alone (particles), so that what is shown never moves the game's draws.
    Random cosmetic;
    std::filesystem::path dataDir;
    Platform* platform = nullptr;  // set by the loop; null in bare unit tests
    int targetFrameRate = 60;

    // App lifecycle, raised by the loop in subscription order.
    std::vector<std::function<void(bool paused)>> onApplicationPause;
    std::vector<std::function<void()>> onApplicationQuit;
    // The loop's end-of-frame steps: the sound manager's, then the main-thread dispatcher's.
    std::function<void()> soundEndOfFrame;
    std::function<void()> drainMainThread;

    // A copy of the prefab at the resource path under parent (the scene root when null), its
    // root named "<name>(Clone)". Null, with one error line, when the prefab is missing or broken.
    Node* Instantiate(std::string_view prefabPath, Node* parent = nullptr);
    // A copy of a live tree, its root named "<name>(Clone)".
    Node* Instantiate(const Node& original, Node* parent = nullptr);

    Scene scene;  // last: destroyed first, while everything its nodes may touch still exists

private:
    Engine* previous_ = nullptr;
};

}  // namespace qd
