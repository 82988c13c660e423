// The floor under the game's windowed figures: the same window and renderer as the SDL backend
// (same hints, window flags and renderer choice, with the game's own code), nothing of the game.
// tools/bench-window.py times it beside the game.
//
//   quadrille_bare_window [--window WxH] [--seconds S] [--draw] [--renderer auto|software|accelerated]
//
// Prints "timing: first frame T" (T: the monotonic clock in seconds, the clock the game's
// --timing lines use) once one cleared frame is presented. Then for S seconds (default 0) it
// waits for events without drawing again, so its idle cost and resident memory can be read; with
// --draw it instead presents one opaque full-screen picture every frame at the game's 60 Hz, paced
// as the game paces itself: what a frame costs that draws nothing but a screenful, the reference
// for a frame of the game in motion, each presented one reported as "timing: frame T" as the
// game's --timing does. The renderer is chosen as the game chooses it (--renderer, else
// QUADRILLE_RENDERER).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_renderer_choice.h"

namespace {

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An opaque picture of the output's size in the renderer's own format, with enough detail that
// nothing could copy it more cheaply than a picture of the game.
SDL_Texture* Screenful(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    const Uint32 format = info.num_texture_formats > 0 ? info.texture_formats[0] : SDL_PIXELFORMAT_ARGB8888;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    if (!picture) return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = SDL_MapRGBA(picture->format, static_cast<Uint8>(x * 255 / w),
                                 static_cast<Uint8>(y * 255 / h), static_cast<Uint8>((x ^ y) & 0xFF), 255);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture);
    SDL_FreeSurface(picture);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    return texture;
}

bool QuitAsked(const SDL_Event& ev) {
    return ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE);
}

}  // namespace

int main(int argc, char** argv) {
    int width = 540, height = 960;
    double seconds = 0;
    bool draw = false;
    qd::SdlRendering rendering = qd::SdlRendering::Automatic;
    if (const char* variable = std::getenv(qd::kRendererVariable); variable && *variable)
        rendering = qd::ParseRendering(variable).value_or(rendering);
    for (int i = 1; i < argc; ++i) {
        const bool value = i + 1 < argc;
        if (std::strcmp(argv[i], "--draw") == 0) {
            draw = true;
        } else if (value && std::strcmp(argv[i], "--window") == 0 &&
                   std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2) {
            ++i;
        } else if (value && std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[++i]);
        } else if (value && std::strcmp(argv[i], "--renderer") == 0 && qd::ParseRendering(argv[i + 1])) {
            rendering = *qd::ParseRendering(argv[++i]);
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--window WxH] [--seconds S] [--draw] [--renderer auto|software|accelerated]\n",
                argv[0]);
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "no video device (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Quadrille", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "cannot open a window (%s)\n", SDL_GetError());
        return 1;
    }
    const qd::RendererChoice chosen = qd::CreateChosenRenderer(window, rendering);
    SDL_Renderer* renderer = chosen.renderer;
    if (!renderer) {
        std::fprintf(stderr, "cannot create a renderer: %s\n", chosen.why.c_str());
        return 1;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("timing: first frame %.6f\n", MonotonicSeconds());
    std::printf("renderer: %s\n", chosen.why.c_str());
    std::fflush(stdout);
    SDL_Texture* screenful = draw ? Screenful(renderer) : nullptr;
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool quit = false;
    while (!quit && SDL_GetTicks64() < end) {
        SDL_Event ev;
        if (!screenful) {
            if (SDL_WaitEventTimeout(&ev, static_cast<int>(end - SDL_GetTicks64())) && QuitAsked(ev))
                quit = true;
            continue;
        }
        while (SDL_PollEvent(&ev)) quit = quit || QuitAsked(ev);
        SDL_RenderCopy(renderer, screenful, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        std::printf("timing: frame %.6f\n", MonotonicSeconds());
        std::fflush(stdout);
        // The game's pacing: a frame 1/60 s after the last one, slept out where vsync did not.
        const double wait = 1.0 / 60 - static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
        last = SDL_GetPerformanceCounter();
    }
    if (screenful) SDL_DestroyTexture(screenful);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
