// The game context: one object that owns the engine and every manager of a running game.
// Singleton<T>::Instance() and SceneSingleton<T>::Instance() reach the *current* context's
// instance; a test makes a fresh GameContext and nothing leaks between tests.
//
// This is a glorified global: GameContext::Current() is the innermost live context, main thread
// only, not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace qd {

class IGameFlow;

struct ContextOptions {
    std::filesystem::path assets;   // empty: the default folder (SetDefaultAssets)
    std::filesystem::path dataDir;  // empty: nothing is written to disk
    uint64_t seed = 1;
    std::string lang;  // forced interface language ("" = the system's)
};

class GameContext {
public:
    explicit GameContext(ContextOptions options = {});
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    static GameContext& Current();
    static GameContext* CurrentOrNull();
    // The asset folder of a context whose options name none. The game always names its folder;
    // test programs set the source tree's before their first test.
    static void SetDefaultAssets(std::filesystem::path folder);

    Engine& engine() { return *engine_; }
    const ContextOptions& options() const { return options_; }

    // The game's log filter while this context runs. The logger itself is process-wide, so the
    // level it had when the context began is put back when the context ends: one game's filter
    // never leaks into the next (or into the next test).
    void SetLogLevel(spdlog::level::level_enum level);

    // ---- plain singletons, owned here and destroyed in reverse order of creation
    template <class T>
    T* Find() const {
        for (auto& e : plain_)
            if (e.type == typeid(T)) return static_cast<T*>(e.ptr.get());
        return nullptr;
    }
    template <class T>
    T& GetOrCreate() {
        if (T* t = Find<T>()) return *t;
        auto holder = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
        T* raw = static_cast<T*>(holder.get());
        plain_.push_back({typeid(T), std::move(holder)});
        return *raw;
    }

    // ---- the game flow the layers below the game call (see game_flow.h); set while one lives
    IGameFlow* gameFlow() const { return gameFlow_; }
    void SetGameFlow(IGameFlow* flow) { gameFlow_ = flow; }

    // ---- scene singletons: components that registered themselves here while they live
    void RegisterSceneSingleton(std::type_index type, void* instance);
    void UnregisterSceneSingleton(std::type_index type, void* instance);
    void* FindSceneSingleton(std::type_index type) const;

private:
    struct Plain {
        std::type_index type;
        std::shared_ptr<void> ptr;
    };
    ContextOptions options_;
    std::unique_ptr<Engine> engine_;
    std::vector<Plain> plain_;
    std::vector<std::pair<std::type_index, void*>> scene_;
    IGameFlow* gameFlow_ = nullptr;
    GameContext* previous_ = nullptr;
    spdlog::level::level_enum outerLogLevel_;
};

// A plain object created on first access to Instance() and owned by the current context.
// Init() runs the overridable OnInit() exactly once.
template <class T>
class Singleton {
public:
    static T& Instance() { return GameContext::Current().GetOrCreate<T>(); }
    static T* InstanceNotAutoCreate() {
        GameContext* c = GameContext::CurrentOrNull();
        return c ? c->Find<T>() : nullptr;
    }
    void Init() {
        if (inited_) return;
        inited_ = true;
        OnInit();
    }
    bool IsInited() const { return inited_; }
    virtual ~Singleton() = default;

protected:
    virtual void OnInit() {}

private:
    bool inited_ = false;
};

// A component found in the scene, or created on a new top-level node named "[<name>]". While it
// lives it is the context's instance; it is destroyed with its node (the scene owns it).
// Derive as `class GameManager : public SceneSingleton<GameManager>` and give the class a
// `static constexpr const char* kName = "GameManager";`.
template <class T>
class SceneSingleton : public Component {
public:
    static T& Instance() {
        if (T* t = InstanceNotAutoCreate()) return *t;
        Engine& e = GameContext::Current().engine();
        // One already in the scene that has not registered yet (its node was never active)?
        T* found = nullptr;
        e.scene.root().Visit([&](Node& n) {
            if (!found)
                if (T* t = n.GetComponent<T>()) found = t;
        });
        if (found) {
            found->Register();
            return *found;
        }
        Node* n = e.scene.CreateNode(std::string("[") + T::kName + "]");
        T* t = n->AddComponent<T>();
        t->Register();
        return *t;
    }
    static T* InstanceNotAutoCreate() {
        GameContext* c = GameContext::CurrentOrNull();
        return c ? static_cast<T*>(c->FindSceneSingleton(typeid(T))) : nullptr;
    }
    void Init() {
        if (inited_) return;
        inited_ = true;
        OnInit();
    }
    bool IsInited() const { return inited_; }

    const char* TypeName() const override { return T::kName; }
    std::unique_ptr<Component> Clone() const override {
        std::fprintf(stderr, "%s is a scene singleton and cannot be copied\n", T::kName);
        std::abort();
    }
    void Awake() override { Register(); }
    void OnDestroy() override { Unregister(); }
    ~SceneSingleton() override { Unregister(); }

protected:
    virtual void OnInit() {}

private:
    void Register() {
        if (registeredAs_) return;
        if (GameContext* c = GameContext::CurrentOrNull()) {
            if (!c->FindSceneSingleton(typeid(T))) {
                registeredAs_ = static_cast<T*>(this);
                c->RegisterSceneSingleton(typeid(T), registeredAs_);
            }
        }
    }
    // Safe from the base destructor: the pointer was taken while the object was whole.
    void Unregister() {
        if (!registeredAs_) return;
        if (GameContext* c = GameContext::CurrentOrNull())
            c->UnregisterSceneSingleton(typeid(T), registeredAs_);
        registeredAs_ = nullptr;
    }
    bool inited_ = false;
    void* registeredAs_ = nullptr;
};

}  // namespace qd
