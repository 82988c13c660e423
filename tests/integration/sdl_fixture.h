// Scaffolding for tests of the SDL backend: an offscreen window on a throw-away asset folder, a
// game context on it, and the last frame read back from the PNG the backend writes.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "context/context.h"
#include "framework/game_fixture.h"
#include "game/game_loop.h"
#include "game/game_start.h"
#include "platform/sdl/sdl_platform.h"

namespace qd::testing {

// Sets the offscreen drivers unless the caller chose others.
inline void UseOffscreenDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// A picture read back from a PNG file, as RGBA bytes.
class Picture {
public:
    explicit Picture(const std::filesystem::path& png) {
        if (SDL_Surface* loaded = IMG_Load(png.string().c_str())) {
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~Picture() { SDL_FreeSurface(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }
    SDL_Color At(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // "#rrggbb" of a pixel, for readable failures.
    std::string Hex(int x, int y) const {
        const SDL_Color c = At(x, y);
        char buf[8];
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
        return buf;
    }

private:
    SDL_Surface* surface_ = nullptr;
};

// An offscreen 540 x 960 window over a throw-away asset folder; 50 pixels per world unit with a
// camera of orthographic size 9.6.
struct SdlSceneTest : ::testing::Test {
    SdlSceneTest() {
        UseOffscreenDrivers();
        platform = SdlPlatform::Create(SdlOptions{.sound = false, .keepLastFrame = true});
        if (platform) platform->SetTargetFrameRate(0);  // as fast as it can
    }
    void SetUp() override {
        ASSERT_NE(platform, nullptr) << "no offscreen window";
        context.emplace(ContextOptions{.assets = assets.dir()});
        loop.emplace(*context, *platform);
    }
    Scene& scene() { return context->engine().scene; }
    // A main camera at z = -10 that clears to `background`.
    Camera* AddCamera(Color background = Color::Black()) {
        Node* n = scene().CreateNode("Main Camera");
        n->SetLocalPosition({0, 0, -10});
        auto* cam = n->AddComponent<Camera>();
        cam->orthographicSize = 9.6f;
        cam->background = background;
        return cam;
    }
    // Runs a frame and reads back what it drew.
    std::unique_ptr<Picture> Shot() {
        loop->Frame();
        const auto file = assets.dir() / "shot.png";
        if (!platform->SaveScreenshot(file)) return nullptr;
        return std::make_unique<Picture>(file);
    }

    TempAssets assets;
    std::unique_ptr<SdlPlatform> platform;
    std::optional<GameContext> context;
    std::optional<GameLoop> loop;
};

// The whole game in an offscreen window on a throw-away data folder, its start-up run to the end
// (at most 10 s of frames); `started` says whether it got there.
struct GameInWindow {
    explicit GameInWindow(SdlOptions options = {.sound = false, .keepLastFrame = true}) {
        UseOffscreenDrivers();
        platform = SdlPlatform::Create(options);
        if (!platform) return;
        platform->SetTargetFrameRate(0);  // as fast as it can
        context.emplace(ContextOptions{.dataDir = data.dir()});
        loop.emplace(*context, *platform);
        Node* scene = context->engine().Instantiate("Scenes/Main");
        Node* node = scene ? scene->Find("GameStart") : nullptr;
        GameStart* start = node ? node->GetComponent<GameStart>() : nullptr;
        for (int i = 0; start && i < 600 && !start->Finished(); ++i) loop->Frame();
        started = start && start->Finished();
    }
    Engine& engine() { return context->engine(); }

    TempAssets data;
    std::unique_ptr<SdlPlatform> platform;
    std::optional<GameContext> context;
    std::optional<GameLoop> loop;
    bool started = false;
};

}  // namespace qd::testing
