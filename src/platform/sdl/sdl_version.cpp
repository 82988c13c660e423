// Versions of the SDL libraries in use.
#include "platform/sdl/sdl_version.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <string>

namespace qd {

namespace {
std::string Text(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}
}  // namespace

// Asks the libraries loaded at run time instead of using the header macros, so a replaced shared
// library shows its real version.
std::string SdlVersionText() {
    SDL_version v;
    SDL_GetVersion(&v);
    // An SDL_ttf built without HarfBuzz reports zeros, which then reads as "HarfBuzz 0.0.0".
    int hbMajor = 0, hbMinor = 0, hbPatch = 0;
    TTF_GetHarfBuzzVersion(&hbMajor, &hbMinor, &hbPatch);
    return "SDL " + Text(v) + ", SDL_image " + Text(*IMG_Linked_Version()) + ", SDL_ttf " +
           Text(*TTF_Linked_Version()) + " (HarfBuzz " + std::to_string(hbMajor) + "." +
           std::to_string(hbMinor) + "." + std::to_string(hbPatch) + "), SDL_mixer " +
           Text(*Mix_Linked_Version());
}

}  // namespace qd
