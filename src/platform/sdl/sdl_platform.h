// The SDL backend: a resizable portrait window, the SDL renderer (accelerated with vsync, else the
// software renderer), sound through SDL_mixer, mouse and first-touch input, the back key, the app
// lifecycle, the system language, URL opening and the per-user data folder.
//
// A frame that would draw the same picture as the one on screen is neither drawn nor presented
// (unless the window was exposed, resized or refocused meanwhile), and the loop then sleeps until
// the next frame is due or an event arrives: a screen at rest costs its logic and little more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform.h"

namespace qd {

class SpriteTextures;
class TextPictures;

#ifdef __EMSCRIPTEN__
// The browser build's file system: the page packs the assets here and mounts the data folder,
// kept in IndexedDB, here (web/pre.js).
inline constexpr const char* kBrowserAssetsFolder = "/assets";
inline constexpr const char* kBrowserDataFolder = "/data";
#endif

enum class SdlRendering {
    Automatic,    // accelerated with vsync where there is a display, else software
    Software,     // SDL's software renderer
    Accelerated,  // SDL's first accelerated renderer, also on the offscreen driver (through EGL)
};

struct SdlOptions {
    int width = 540;  // window size in screen coordinates
    int height = 960;
    std::string title = "Quadrille";
    bool sound = true;           // open the sound device
    bool keepLastFrame = false;  // read each frame back before showing it, for SaveScreenshot
    SdlRendering rendering = SdlRendering::Automatic;
    bool redrawUnchanged = false;  // draw and present every frame, even one like the last
    size_t spriteBudgetBytes = 0;  // the sprite textures' budget; 0: SpriteTextures::kDefaultBudget
};

class SdlPlatform : public Platform {
public:
    // Opens the window and its renderer; null, with one error line, when there is no video device
    // or no display (SDL's offscreen driver is used only when SDL_VIDEODRIVER asks for it).
    // A missing sound device only costs the sound (one error line).
    static std::unique_ptr<SdlPlatform> Create(const SdlOptions& options = {});
    ~SdlPlatform() override;

    void PumpEvents(Input& input, AppEvents& app) override;
    // Real seconds since the previous call, at most 1/3 s; paced to the target frame rate.
    double FrameDelta() override;
    ScreenInfo ScreenSize() const override;
    void Render(const Scene& scene) override;
    // Needs keepLastFrame; false (with one error line) without it or before the first frame.
    bool SaveScreenshot(const std::filesystem::path& file) override;
    std::string SystemLanguage() const override;
    // Only http, https and mailto links are handed to the system.
    bool OpenURL(const std::string& url) override;
    std::filesystem::path DefaultDataFolder() const override;
    bool headless() const override { return false; }
    void SetTargetFrameRate(int fps) override;
    AudioOut* audio() override;

    // SVG rasterisations made so far; a steady scene makes none after its first frame.
    uint64_t SvgRasterisations() const;
    // Frames drawn and presented so far (a frame like the one on screen is not).
    uint64_t FramesPresented() const;
    // The texture caches, for their budgets and eviction.
    SpriteTextures& SpriteCache();
    TextPictures& TextCache();
    // The SDL renderer's name ("software", "opengl", ...).
    std::string RendererName() const;

    static bool IsAllowedUrl(const std::string& url);

private:
    struct Impl;
    explicit SdlPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qd
