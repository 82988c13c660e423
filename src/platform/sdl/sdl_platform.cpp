// The SDL backend: window, renderer, events, lifecycle, screenshots, locale, links, data folder.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_raster_cache.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_renderer_choice.h"

namespace qd {

namespace {
constexpr double kMaxDelta = 1.0 / 3.0;
constexpr int kMinKeptSide = 100, kMaxKeptSide = 8192;
}  // namespace

struct SdlPlatform::Impl {
    std::unique_ptr<RasterCache> disk;  // before `start`, which reads through it
    std::unique_ptr<StartPictures> start;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SdlRenderer> painter;
    SdlAudio sound;
    bool soundOpen = false;
    bool keepLastFrame = false;
    std::vector<Uint32> lastFrame;  // RGBA32 pixels of the last frame, when kept
    int lastWidth = 0, lastHeight = 0;
    std::optional<SDL_FingerID> finger;  // the one touch that is tracked
    Uint64 lastCounter = 0;
#ifdef __EMSCRIPTEN__
    int targetFps = 0;  // the browser's animation frames pace the loop; a wait here would spin
#else
    int targetFps = 60;
#endif
    bool redrawUnchanged = false;
    bool exposed = true;           // the window needs its picture again, whatever the scene draws
    bool restedLastFrame = false;  // the last frame kept the picture on screen
    bool unpacedNext = false;      // the next frame follows at once
    uint64_t presented = 0;
    // The window as the system last described it, and what the game was last told.
    bool shown = false;  // it appears with the first frame
    bool sizeGiven = false;
    bool focused = true, minimized = false;
    bool foreground = true;
    int windowedWidth = 0, windowedHeight = 0;  // the size out of full screen

    class Window : public WindowControl {
    public:
        explicit Window(Impl& s) : s_(s) {}
        ScreenInfo Size() const override {
            int w = 0, h = 0;
            SDL_GetWindowSize(s_.window, &w, &h);
            return {w, h};
        }
        bool Resize(int width, int height) override {
            if (width <= 0 || height <= 0) return false;
            if (s_.Fullscreen()) SDL_SetWindowFullscreen(s_.window, 0);
            SDL_RestoreWindow(s_.window);
            SDL_SetWindowSize(s_.window, width, height);
            s_.windowedWidth = width;
            s_.windowedHeight = height;
            return true;
        }
        std::optional<WindowState> State() const override {
            return WindowState{s_.windowedWidth, s_.windowedHeight, s_.Fullscreen()};
        }
        void Restore(const WindowState& kept) override {
            if (s_.sizeGiven) return;
            if (kept.width >= kMinKeptSide && kept.width <= kMaxKeptSide && kept.height >= kMinKeptSide &&
                kept.height <= kMaxKeptSide) {
                int w = kept.width, h = kept.height;
                // The display may be smaller than the one the window was last on.
                const int display = std::max(0, SDL_GetWindowDisplayIndex(s_.window));
                SDL_Rect usable;
                if (SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
                    w = std::min(w, usable.w);
                    h = std::min(h, usable.h);
                }
                SDL_SetWindowSize(s_.window, w, h);
                SDL_SetWindowPosition(s_.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
                s_.windowedWidth = w;
                s_.windowedHeight = h;
            }
            if (kept.fullscreen) s_.SetFullscreen(true);
        }

    private:
        Impl& s_;
    };
    Window control{*this};

    bool Fullscreen() const { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }
    void SetFullscreen(bool on) {
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            log::Error("cannot {} full screen ({})", on ? "go" : "leave", SDL_GetError());
        exposed = true;
    }
    // The windowed size follows the window's, but not while it fills the screen.
    void NoteSize() {
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
        SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
    }

    // Also runs when Create gives up halfway, which is why the window and renderer may still be
    // null here.
    ~Impl() {
        painter.reset();  // its textures and fonts go before the renderer and the font library
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        TTF_Quit();
        IMG_Quit();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // A window position in the renderer's output pixels.
    Vec2 ToOutput(float x, float y) const {
        // On a high-density display the window's coordinates and the output's pixels differ: with
        // a window 540 wide and an output of 1080, x = 100 becomes 200. A window size of zero
        // leaves the value unscaled rather than dividing by it.
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        return {ww > 0 ? x * ow / ww : x, wh > 0 ? y * oh / wh : y};
    }
    // SDL reports touches as fractions of the window, so 0.5 across an output 1080 wide is 540;
    // the window size plays no part.
    Vec2 FingerToOutput(float nx, float ny) const {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        return {nx * ow, ny * oh};
    }
};

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying `impl_` needs the complete Impl, which the header only declares.
SdlPlatform::~SdlPlatform() = default;

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& options) {
    // The pictures the last start in a window of this size needed are loaded (or rasterised) on
    // worker threads while SDL starts and the window and its renderer are made.
    std::unique_ptr<RasterCache> disk;
    std::unique_ptr<StartPictures> start;
    if (!options.pictureCache.empty()) {
        disk = std::make_unique<RasterCache>(options.pictureCache);
        start = std::make_unique<StartPictures>(*disk, disk->StartList(options.width, options.height));
    }
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::Error("no video device ({})", SDL_GetError());
        return nullptr;
    }
    // SDL falls back to its offscreen driver when it finds no display; unasked, that is a game
    // nobody can see, running until it is killed.
    const bool offscreen = SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (offscreen && !(asked && SDL_strcasecmp(asked, "offscreen") == 0)) {
        log::Error("no display: run with --headless, or set SDL_VIDEODRIVER=offscreen for screenshots");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->disk = std::move(disk);
    impl->start = std::move(start);
    if (TTF_Init() != 0)
        log::Error("the font library failed to start ({}); texts are not drawn", TTF_GetError());
    IMG_Init(IMG_INIT_PNG);
    impl->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (!impl->window) {
        log::Error("cannot open a window ({})", SDL_GetError());
        return nullptr;
    }
    impl->sizeGiven = options.sizeGiven;
    impl->windowedWidth = options.width;
    impl->windowedHeight = options.height;
    const RendererChoice chosen = CreateChosenRenderer(impl->window, options.rendering);
    impl->renderer = chosen.renderer;
    if (!impl->renderer) {
        log::Error("cannot create a renderer: {}", chosen.why);
        return nullptr;
    }
    // A forced renderer that could not be had is worth a word; the automatic choice is not.
    if (options.rendering == SdlRendering::Accelerated && qd::RendererName(impl->renderer) == "software")
        log::Warn("{}", chosen.why);
    else
        log::Debug("{}", chosen.why);
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    impl->painter = std::make_unique<SdlRenderer>(impl->renderer, options.spriteBudgetBytes
                                                                      ? options.spriteBudgetBytes
                                                                      : SpriteTextures::kDefaultBudget);
    impl->painter->UseStillLayer(options.stillLayer);
    if (impl->disk)
        impl->painter->sprites().UseDiskCache(impl->disk.get(), impl->start.get(), options.width,
                                              options.height);
    impl->keepLastFrame = options.keepLastFrame;
    impl->redrawUnchanged = options.redrawUnchanged;
    if (options.sound) impl->soundOpen = impl->sound.Open();
    if (impl->soundOpen) impl->sound.Prefetch(options.soundFolders);
    return std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(impl)));
}

void SdlPlatform::PumpEvents(Input& input, AppEvents& app) {
    Impl& s = *impl_;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: app.quit = true; break;
#ifndef __EMSCRIPTEN__  // a page being closed saves in its own handler: no frame comes after it
            case SDL_APP_TERMINATING: app.quit = true; break;
#endif
            case SDL_APP_WILLENTERBACKGROUND: app.pause = true; break;
            case SDL_APP_DIDENTERFOREGROUND: app.resume = true; break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: app.quit = true; break;
                    case SDL_WINDOWEVENT_LEAVE: input.PushLeave(); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: s.focused = false; break;
                    case SDL_WINDOWEVENT_MINIMIZED: s.minimized = true; break;
                    // The system may have lost or scaled the picture: draw it anew.
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        s.NoteSize();
                        s.exposed = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        s.focused = true;
                        s.exposed = true;
                        break;
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                        s.minimized = false;
                        s.exposed = true;
                        break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED: s.exposed = true; break;
                    default: break;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: s.exposed = true; break;
            // Touches also arrive as mouse events marked SDL_TOUCH_MOUSEID; those are skipped so
            // a touch counts once.
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
                    const Vec2 p =
                        s.ToOutput(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                    input.PushHover(p);  // a click proves the mouse is over the window
                    ev.type == SDL_MOUSEBUTTONDOWN ? input.PushDown(p) : input.PushUp(p);
                }
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p =
                        s.ToOutput(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                    (ev.motion.state & SDL_BUTTON_LMASK) ? input.PushMove(p) : input.PushHover(p);
                }
                break;
            case SDL_FINGERDOWN:
                if (!s.finger) {
                    s.finger = ev.tfinger.fingerId;
                    input.PushLeave();  // a finger does not hover: forget where the mouse was
                    input.PushDown(s.FingerToOutput(ev.tfinger.x, ev.tfinger.y));
                }
                break;
            case SDL_FINGERMOTION:
                if (s.finger == ev.tfinger.fingerId)
                    input.PushMove(s.FingerToOutput(ev.tfinger.x, ev.tfinger.y));
                break;
            case SDL_FINGERUP:
                if (s.finger == ev.tfinger.fingerId) {
                    s.finger.reset();
                    input.PushUp(s.FingerToOutput(ev.tfinger.x, ev.tfinger.y));
                }
                break;
            case SDL_KEYDOWN:
                if (!ev.key.repeat && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK))
                    input.PushBack();
                if (!ev.key.repeat && ev.key.keysym.sym == SDLK_F11) s.SetFullscreen(!s.Fullscreen());
                break;
            default: break;
        }
    }
    // A desktop window in the background is the app in the background: the game hears it as a
    // phone's pause and resume.
    const bool foreground = s.focused && !s.minimized;
    if (foreground != s.foreground) {
        s.foreground = foreground;
        (foreground ? app.resume : app.pause) = true;
    }
}

double SdlPlatform::FrameDelta() {
    Impl& s = *impl_;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    if (!s.lastCounter) {
        s.lastCounter = now;
        return 1.0 / 60.0;
    }
    // The start's second picture (its first full screen) goes out as soon as it is made: the
    // frame after the first picture is not paced.
    if (s.targetFps > 0 && !std::exchange(s.unpacedNext, false)) {
        const double wait = 1.0 / s.targetFps - static_cast<double>(now - s.lastCounter) / freq;
        if (wait > 0.001) {
            // Nothing was presented, so no vsync paced the last frame: sleep here. At rest an
            // event ends the sleep early, so a touch on a still screen is answered at once.
            const auto ms = static_cast<int>(wait * 1000);
            if (s.restedLastFrame)
                SDL_WaitEventTimeout(nullptr, ms);
            else
                SDL_Delay(static_cast<Uint32>(ms));
            now = SDL_GetPerformanceCounter();
        }
    }
    const double delta = static_cast<double>(now - s.lastCounter) / freq;
    s.lastCounter = now;
    return std::min(delta, kMaxDelta);
}

void SdlPlatform::SetTargetFrameRate(int fps) {
#ifdef __EMSCRIPTEN__
    (void)fps;
#else
    impl_->targetFps = fps;
#endif
}

// Measured in output pixels, the same space PumpEvents converts its positions to, so input and
// layout agree on high-density displays.
ScreenInfo SdlPlatform::ScreenSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {w, h};
}

void SdlPlatform::Render(const Scene& scene) {
    Impl& s = *impl_;
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    if (!s.shown) {
        SDL_ShowWindow(s.window);
        s.shown = true;
    }
    s.painter->Prepare(scene, engine->assets);
    // The start is drawn: what the start pictures hold that no frame took goes.
    if (s.start && s.painter->sprites().frames() >= SpriteTextures::kStartFrames) {
        s.painter->sprites().ForgetStartPictures();
        s.start.reset();
    }
    s.restedLastFrame = !s.redrawUnchanged && !s.exposed && !s.painter->Changed();
    if (s.restedLastFrame) return;  // the picture on screen is this frame's already
    // A lost or rescaled picture may have taken the still layer's pixels with it.
    if (s.exposed) s.painter->DropLayer();
    s.exposed = false;
    s.painter->Submit();
    if (s.keepLastFrame) {
        // Read back before presenting: after a present the back buffer's content is undefined.
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(s.renderer, &w, &h);
        s.lastFrame.resize(static_cast<size_t>(w) * h);
        if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s.lastFrame.data(), w * 4) ==
            0) {
            s.lastWidth = w;
            s.lastHeight = h;
        } else {
            log::Error("cannot read the frame back ({})", SDL_GetError());
            s.lastWidth = s.lastHeight = 0;
        }
    }
    SDL_RenderPresent(s.renderer);
    if (++s.presented == 1) s.unpacedNext = true;
}

bool SdlPlatform::SaveScreenshot(const std::filesystem::path& file) {
    Impl& s = *impl_;
    if (s.lastWidth <= 0 || s.lastHeight <= 0) {
        log::Error("no frame to write to {}", file.string());
        return false;
    }
    // The surface borrows the pixels of `lastFrame` without copying them, so the vector must not
    // change until the PNG is written. Freeing the surface leaves the vector's memory alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(s.lastFrame.data(), s.lastWidth, s.lastHeight,
                                                              32, s.lastWidth * 4, SDL_PIXELFORMAT_RGBA32);
    const bool ok = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) log::Error("cannot write the screenshot {} ({})", file.string(), SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

// Takes the user's first preferred locale: language "pt" with country "BR" gives "pt-BR", and
// without a country just "pt". The result is empty when SDL reports no locale.
std::string SdlPlatform::SystemLanguage() const {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string tag;
    if (locales && locales[0].language) {
        tag = locales[0].language;
        if (locales[0].country) tag += std::string("-") + locales[0].country;
    }
    // SDL returns the list as a single allocation, so one free covers the strings too; `tag`
    // already holds copies.
    SDL_free(locales);
    return tag;
}

// Looks at the scheme alone, in lower case, so "HTTPS" passes like "https". The web schemes must
// also be followed by "://", while mailto takes no slashes. Text without a colon is refused.
bool SdlPlatform::IsAllowedUrl(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const bool web = (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
    return web || scheme == "mailto";
}

bool SdlPlatform::OpenURL(const std::string& url) {
    // The link may come from remote configuration: only hand the system kinds of link that open
    // a browser or a mail composer, never a local file or another program.
    if (!IsAllowedUrl(url)) {
        log::Error("refusing to open the link \"{}\": only http, https and mailto links are opened", url);
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::Error("cannot open the link \"{}\" ({})", url, SDL_GetError());
        return false;
    }
    return true;
}

std::filesystem::path SdlPlatform::DefaultDataFolder() const {
#ifdef __EMSCRIPTEN__
    return kBrowserDataFolder;
#else
    char* path = SDL_GetPrefPath("", "quadrille");
    if (!path) {
        log::Error("no per-user data folder ({}); saving under the temporary folder", SDL_GetError());
        return std::filesystem::temp_directory_path() / "quadrille";
    }
    std::filesystem::path out(path);
    SDL_free(path);
    return out;
#endif
}

// The pointer refers to a member of Impl, so it must not outlive the platform.
AudioOut* SdlPlatform::audio() { return impl_->soundOpen ? &impl_->sound : nullptr; }

WindowControl* SdlPlatform::window() { return &impl_->control; }

uint64_t SdlPlatform::SvgRasterisations() const { return impl_->painter->sprites().rasterised; }

uint64_t SdlPlatform::FramesPresented() const { return impl_->presented; }

uint64_t SdlPlatform::PicturesFromCache() const { return impl_->painter->sprites().fromDisk; }

uint64_t SdlPlatform::StillLayersDrawn() const { return impl_->painter->layersDrawn(); }

size_t SdlPlatform::StillLayerCalls() const { return impl_->painter->layeredCalls(); }

SpriteTextures& SdlPlatform::SpriteCache() { return impl_->painter->sprites(); }

TextPictures& SdlPlatform::TextCache() { return impl_->painter->texts(); }

std::string SdlPlatform::RendererName() const { return qd::RendererName(impl_->renderer); }

}  // namespace qd
