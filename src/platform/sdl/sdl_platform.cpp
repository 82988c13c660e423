// The SDL backend: window, renderer, events, lifecycle, screenshots, locale, links, data folder.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "engine/engine.h"
#include "engine/input.h"
#include "engine/log.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_renderer.h"

namespace qd {

namespace {
constexpr double kMaxDelta = 1.0 / 3.0;
}

struct SdlPlatform::Impl {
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
    uint64_t presented = 0;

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
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        return {ww > 0 ? x * ow / ww : x, wh > 0 ? y * oh / wh : y};
    }
    Vec2 FingerToOutput(float nx, float ny) const {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        return {nx * ow, ny * oh};
    }
};

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SdlPlatform::~SdlPlatform() = default;

std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& options) {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::Error("no video device ({})", SDL_GetError());
        return nullptr;
    }
    // Without a display there is nothing to synchronise with and GL would only be emulated: unless
    // asked otherwise, draw offscreen frames with the software renderer into a plain memory
    // surface (not a GL texture), the same on every machine.
    const bool offscreen = SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    // SDL falls back to its offscreen driver when it finds no display; unasked, that is a game
    // nobody can see, running until it is killed.
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (offscreen && !(asked && SDL_strcasecmp(asked, "offscreen") == 0)) {
        log::Error("no display: run with --headless, or set SDL_VIDEODRIVER=offscreen for screenshots");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    const bool software = options.rendering == SdlRendering::Software ||
                          (options.rendering == SdlRendering::Automatic && offscreen);
    if (software)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    else
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    auto impl = std::make_unique<Impl>();
    if (TTF_Init() != 0)
        log::Error("the font library failed to start ({}); texts are not drawn", TTF_GetError());
    IMG_Init(IMG_INIT_PNG);
    impl->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                         options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        log::Error("cannot open a window ({})", SDL_GetError());
        return nullptr;
    }
    if (!software) {
        impl->renderer =
            SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!impl->renderer) log::Warn("no accelerated renderer ({}); drawing in software", SDL_GetError());
    }
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        log::Error("cannot create a renderer ({})", SDL_GetError());
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(impl->renderer, SDL_BLENDMODE_BLEND);
    impl->painter = std::make_unique<SdlRenderer>(impl->renderer, options.spriteBudgetBytes
                                                                      ? options.spriteBudgetBytes
                                                                      : SpriteTextures::kDefaultBudget);
    impl->keepLastFrame = options.keepLastFrame;
    impl->redrawUnchanged = options.redrawUnchanged;
    if (options.sound) impl->soundOpen = impl->sound.Open();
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
                    // The system may have lost or scaled the picture: draw it anew.
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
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
                break;
            default: break;
        }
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
    if (s.targetFps > 0) {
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

ScreenInfo SdlPlatform::ScreenSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {w, h};
}

void SdlPlatform::Render(const Scene& scene) {
    Impl& s = *impl_;
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    s.painter->Prepare(scene, engine->assets);
    s.restedLastFrame = !s.redrawUnchanged && !s.exposed && !s.painter->Changed();
    if (s.restedLastFrame) return;  // the picture on screen is this frame's already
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
    ++s.presented;
}

bool SdlPlatform::SaveScreenshot(const std::filesystem::path& file) {
    Impl& s = *impl_;
    if (s.lastWidth <= 0 || s.lastHeight <= 0) {
        log::Error("no frame to write to {}", file.string());
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(s.lastFrame.data(), s.lastWidth, s.lastHeight,
                                                              32, s.lastWidth * 4, SDL_PIXELFORMAT_RGBA32);
    const bool ok = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!ok) log::Error("cannot write the screenshot {} ({})", file.string(), SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

std::string SdlPlatform::SystemLanguage() const {
    SDL_Locale* locales = SDL_GetPreferredLocales();
    std::string tag;
    if (locales && locales[0].language) {
        tag = locales[0].language;
        if (locales[0].country) tag += std::string("-") + locales[0].country;
    }
    SDL_free(locales);
    return tag;
}

bool SdlPlatform::IsAllowedUrl(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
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

AudioOut* SdlPlatform::audio() { return impl_->soundOpen ? &impl_->sound : nullptr; }

uint64_t SdlPlatform::SvgRasterisations() const { return impl_->painter->sprites().rasterised; }

uint64_t SdlPlatform::FramesPresented() const { return impl_->presented; }

SpriteTextures& SdlPlatform::SpriteCache() { return impl_->painter->sprites(); }

TextPictures& SdlPlatform::TextCache() { return impl_->painter->texts(); }

std::string SdlPlatform::RendererName() const {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(impl_->renderer, &info) == 0 && info.name ? info.name : "";
}

}  // namespace qd
