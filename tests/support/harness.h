// A fresh game context on the headless backend, with helpers to step frames and build scenes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "context/context.h"
#include "game/game_loop.h"
#include "platform/headless/headless_platform.h"

namespace qd::test {

// A unique empty folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file (creating folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

class Harness {
public:
    explicit Harness(ContextOptions options = {});
    GameContext& context() { return *context_; }
    Engine& engine() { return context_->engine(); }
    Scene& scene() { return engine().scene; }
    HeadlessPlatform& platform() { return platform_; }
    GameLoop& loop() { return *loop_; }

    void Step(int frames = 1);
    // Adds a main camera (orthographic size 9.6 at the origin) and an interface camera.
    Camera* AddMainCamera(float orthoSize = 9.6f);
    Camera* AddInterfaceCamera(float orthoSize = 9.6f);
    // A root canvas scaled from 1080 x 1920 with the given match.
    Node* AddRootCanvas(float match = 0.0f);
    // A child with a RectTransform of the given size at the given anchored position (centre anchors).
    Node* AddRect(Node* parent, const std::string& name, Vec2 size, Vec2 pos = {0, 0});

private:
    HeadlessPlatform platform_;
    std::unique_ptr<GameContext> context_;
    std::unique_ptr<GameLoop> loop_;
};

}  // namespace qd::test
