// Which SDL renderer draws the window. A GPU is worth its start-up cost; a software rasteriser
// behind the GL interface (Mesa's llvmpipe, softpipe and swrast, the systems' generic GL) is not:
// it draws the same frames several times dearer than SDL's own software renderer, starts slower
// and holds far more memory. SDL alone: the bare-window benchmark builds this file too, so the
// floor it measures chooses exactly as the game does.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>

namespace qd {

enum class SdlRendering {
    Automatic,    // accelerated where a GPU draws (vsync on), else SDL's software renderer
    Software,     // SDL's software renderer
    Accelerated,  // SDL's first accelerated renderer, whatever draws behind it (also offscreen, through EGL)
};

// "auto", "software" or "accelerated", in any case; none for anything else.
std::optional<SdlRendering> ParseRendering(std::string_view text);

// The environment variable that forces a choice when nothing else does.
inline constexpr const char* kRendererVariable = "QUADRILLE_RENDERER";

// True when a GL_RENDERER string names a rasteriser that runs on the CPU.
bool IsSoftwareRasteriser(std::string_view glRenderer);

// SDL's name of the renderer ("software", "opengl", ...); empty for none.
std::string RendererName(SDL_Renderer* renderer);

struct RendererChoice {
    SDL_Renderer* renderer = nullptr;  // null, with `why` saying what failed
    std::string why;                   // how the choice was made, for the log
};

// Creates the window's renderer. Automatic: SDL's offscreen driver and a Linux machine without
// any GPU device draw in software straight away (loading GL there costs most of the start and
// finds only a software rasteriser); otherwise the accelerated renderer is made, and given up for
// the software one when its GL driver turns out to rasterise on the CPU, or when none can be made.
RendererChoice CreateChosenRenderer(SDL_Window* window, SdlRendering rendering);

}  // namespace qd
