// Choosing between SDL's accelerated and software renderers.
#include "platform/sdl/sdl_renderer_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace qd {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

#if defined(_WIN32) && !defined(_WIN64)
#define QD_GL_API __stdcall
#else
#define QD_GL_API
#endif

// The GL_RENDERER string of the GL context current on this thread; empty when there is none.
std::string CurrentGlRenderer() {
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char*(QD_GL_API*)(unsigned);
    if (!SDL_GL_GetCurrentContext()) return {};
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(kGlRenderer) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

// A desktop Linux display with no GPU device node: whatever GL driver loads there rasterises on
// the CPU, and loading it (and the compiler it brings) is the dearest part of opening the window.
bool NoGpuDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (SDL_strcmp(driver, "x11") != 0 && SDL_strcmp(driver, "wayland") != 0 &&
                    SDL_strcmp(driver, "kmsdrm") != 0))
        return false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("card") || name.starts_with("renderD")) return false;
    }
    // The NVIDIA driver's own devices, for its GL without the kernel's DRM nodes.
    return !std::filesystem::exists("/dev/nvidiactl", ec);
#else
    return false;
#endif
}

SDL_Renderer* CreateSoftware(SDL_Window* window) {
    // The window's own framebuffer, not one emulated through another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

std::optional<SdlRendering> ParseRendering(std::string_view text) {
    const std::string word = Lower(text);
    if (word == "auto") return SdlRendering::Automatic;
    if (word == "software") return SdlRendering::Software;
    if (word == "accelerated") return SdlRendering::Accelerated;
    return std::nullopt;
}

std::string RendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "";
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
    const std::string name = Lower(glRenderer);
    static constexpr std::array<std::string_view, 6> kSoftware = {
        "llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer", "gdi generic"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

RendererChoice CreateChosenRenderer(SDL_Window* window, SdlRendering rendering) {
    RendererChoice out;
    const bool offscreen = SDL_strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    if (rendering == SdlRendering::Software) {
        out.why = "software renderer, as asked";
    } else if (rendering == SdlRendering::Automatic && offscreen) {
        // Nothing to synchronise with and GL would only be emulated: plain memory frames, the same
        // on every machine.
        out.why = "software renderer: offscreen";
    } else if (rendering == SdlRendering::Automatic && NoGpuDevice()) {
        out.why = "software renderer: no GPU device";
    } else {
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        out.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!out.renderer) {
            out.why = std::string("software renderer: no accelerated renderer (") + SDL_GetError() + ")";
        } else {
            const std::string name = RendererName(out.renderer);
            const std::string gl = name.starts_with("opengl") ? CurrentGlRenderer() : "";
            if (rendering == SdlRendering::Automatic && IsSoftwareRasteriser(gl)) {
                SDL_DestroyRenderer(out.renderer);
                out.renderer = nullptr;
                out.why = "software renderer: the accelerated one draws through " + gl;
            } else {
                out.why = "accelerated renderer " + name + (gl.empty() ? "" : " (" + gl + ")");
                return out;
            }
        }
    }
    out.renderer = CreateSoftware(window);
    if (!out.renderer) out.why = std::string("no renderer (") + SDL_GetError() + ")";
    return out;
}

}  // namespace qd
