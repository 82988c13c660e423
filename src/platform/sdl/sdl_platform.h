// The SDL backend: a resizable portrait window, the SDL renderer (accelerated with vsync where a
// GPU draws, else the software renderer), sound through SDL_mixer, mouse and first-touch input,
// the back key, the app lifecycle, the system language, URL opening and the per-user data folder.
//
// The window: F11 switches full screen on and off; losing the focus or being minimised is the app
// going to the background (a pause), getting it back the return (a resume), as a phone would
// report it. The window is shown with the first frame, so a kept size is taken before anything
// appears.
//
// A frame that would draw the same picture as the one on screen is neither drawn nor presented
// (unless the window was exposed, resized or refocused meanwhile), and the loop then sleeps until
// the next frame is due or an event arrives: a screen at rest costs its logic and little more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "platform/sdl/sdl_renderer_choice.h"

namespace qd {

class SpriteTextures;
class TextPictures;

#ifdef __EMSCRIPTEN__
// The browser build's data folder, kept in IndexedDB (web/pre.js).
inline constexpr const char* kBrowserDataFolder = "/data";
#endif

struct SdlOptions {
    int width = 540;  // window size in screen coordinates
    int height = 960;
    bool sizeGiven = false;  // width and height were asked for: a kept window state leaves them
    std::string title = "Quadrille";
    bool sound = true;           // open the sound device
    bool keepLastFrame = false;  // read each frame back before showing it, for SaveScreenshot
    SdlRendering rendering = SdlRendering::Automatic;
    bool redrawUnchanged = false;  // draw and present every frame, even one like the last
    bool stillLayer = true;        // draw what stays still once into a layer (else every call, every frame)
    size_t spriteBudgetBytes = 0;  // the sprite textures' budget; 0: SpriteTextures::kDefaultBudget
    // The folder of rasterised pictures kept between runs (RasterCache::DefaultFolder() for the
    // game); empty: none, every SVG rasterised anew.
    std::filesystem::path pictureCache;
    // Folders whose short sound clips are decoded on a thread while the game starts.
    std::vector<std::filesystem::path> soundFolders;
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
    WindowControl* window() override;

    // SVG rasterisations made so far; a steady scene makes none after its first frame.
    uint64_t SvgRasterisations() const;
    // Frames drawn and presented so far (a frame like the one on screen is not).
    uint64_t FramesPresented() const;
    // SVG pictures read back from the picture cache so far, and the start pictures taken.
    uint64_t PicturesFromCache() const;
    // Times the still layer was drawn so far, and the calls of the last frame it stood for.
    uint64_t StillLayersDrawn() const;
    size_t StillLayerCalls() const;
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
