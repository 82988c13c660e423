// quadrille-icon SVG SIZE OUT.png: the SVG drawn SIZE pixels square by SDL_image, the rasteriser
// the game draws its sprites with, and written as a PNG (alpha kept).
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quadrille-icon SVG SIZE OUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "quadrille-icon: SIZE must be 1 to 4096, not %s\n", argv[2]);
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* picture = in ? IMG_LoadSizedSVG_RW(in, size, size) : nullptr;
    if (in) SDL_RWclose(in);
    if (!picture) {
        std::fprintf(stderr, "quadrille-icon: cannot draw %s (%s)\n", argv[1], SDL_GetError());
        return 1;
    }
    // The PNG's folder may not exist yet on a fresh build tree.
    const std::filesystem::path out = argv[3];
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    const bool ok = IMG_SavePNG(picture, out.c_str()) == 0;
    if (!ok) std::fprintf(stderr, "quadrille-icon: cannot write %s (%s)\n", out.c_str(), SDL_GetError());
    SDL_FreeSurface(picture);
    return ok ? 0 : 1;
}
