// Sprites as the game rasterises them (SDL_image's own SVG loader), over the board background, so
// art can be checked by eye: a contact sheet in a grid, or a mock-up from a layout file whose lines
// are "FILE X Y W H" (each sprite stretched to its rectangle, as the engine draws it; # comments).
// Built and run by tools/ui-contact-sheet.sh.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns a surface the caller must free, or null. Only SVG files honour w and h; other formats
// come back at their own size.
SDL_Surface* LoadSized(const std::string& file, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
    if (!rw) return nullptr;
    // Neither load closes the stream (the 0 tells IMG_Load_RW not to), so it is closed once below
    // for both.
    SDL_Surface* s = (file.ends_with(".svg")) ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    return s;
}

// The sprite fitted into a cell, keeping its aspect ratio, rasterised at the size drawn.
bool Blit(SDL_Surface* sheet, const std::string& file, const SDL_Rect& cell) {
    SDL_Surface* probe = IMG_Load(file.c_str());
    if (!probe) return false;
    const float scale = std::min(float(cell.w) / probe->w, float(cell.h) / probe->h);
    // A 128 x 64 SVG in a 64 pixel cell has scales 0.5 and 1; the smaller gives 64 x 32, centred
    // 16 pixels down. The floor of 1 keeps a very thin sprite from vanishing.
    const int w = std::max(1, int(probe->w * scale)), h = std::max(1, int(probe->h * scale));
    SDL_FreeSurface(probe);
    SDL_Surface* s = LoadSized(file, w, h);
    if (!s) return false;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    SDL_Rect dst{cell.x + (cell.w - s->w) / 2, cell.y + (cell.h - s->h) / 2, s->w, s->h};
    SDL_BlitSurface(s, nullptr, sheet, &dst);
    SDL_FreeSurface(s);
    return true;
}

// Rasterised at the rectangle's larger scale and stretched to it, as the game's sprite cache does.
bool Stretch(SDL_Surface* sheet, const std::string& file, const SDL_Rect& r) {
    SDL_Surface* probe = IMG_Load(file.c_str());
    if (!probe) return false;
    const float scale = std::max(float(r.w) / probe->w, float(r.h) / probe->h);
    // Adding 0.99 rounds part pixels up. A 50 x 25 sprite for a 75 x 30 rectangle takes scale 1.5,
    // is rasterised at 75 x 38, then squeezed to 75 x 30.
    SDL_Surface* s = LoadSized(file, std::max(1, int(probe->w * scale + 0.99f)),
                               std::max(1, int(probe->h * scale + 0.99f)));
    SDL_FreeSurface(probe);
    if (!s) return false;
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_BLEND);
    // SDL writes the clipped rectangle back into its destination argument, so it gets a copy.
    SDL_Rect dst = r;
    SDL_BlitScaled(s, nullptr, sheet, &dst);
    SDL_FreeSurface(s);
    return true;
}

// The caller owns the returned sheet; null means it could not be created, and the error is already
// printed.
SDL_Surface* Canvas(int width, int height, const std::string& background) {
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet) {
        std::fprintf(stderr, "SDL_CreateRGBSurface: %s\n", SDL_GetError());
        return nullptr;
    }
    // The background stretched over the whole canvas, as the game stretches it over the screen.
    if (SDL_Surface* bg = LoadSized(background, width, height)) {
        SDL_Rect dst{0, 0, width, height};
        SDL_BlitScaled(bg, nullptr, sheet, &dst);
        SDL_FreeSurface(bg);
    } else {
        // An unreadable background does not stop the run: a plain dark blue takes its place.
        SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 0x26, 0x34, 0x5f, 0xff));
    }
    return sheet;
}

// Takes ownership of the sheet and frees it whether or not the save worked, so callers must not
// touch it afterwards. Returns 0 or 1, ready for use as an exit status.
int Save(SDL_Surface* sheet, const std::string& out) {
    const int rc = IMG_SavePNG(sheet, out.c_str());
    if (rc != 0) std::fprintf(stderr, "IMG_SavePNG: %s\n", IMG_GetError());
    SDL_FreeSurface(sheet);
    return rc == 0 ? 0 : 1;
}

// Sprites are drawn in file order, so later lines cover earlier ones. Returns 2 for an unreadable
// or malformed layout, 1 when the canvas, a sprite or the save fails, and 0 otherwise.
int Layout(const std::string& out, int width, int height, const std::string& background,
           const std::string& layout) {
    std::ifstream in(layout);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", layout.c_str());
        return 2;
    }
    SDL_Surface* sheet = Canvas(width, height, background);
    if (!sheet) return 1;
    int failed = 0, lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // The # counts only in the first column.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string file;
        SDL_Rect r{};
        // Fields are split at white space, so a file name cannot contain any. A malformed line
        // ends the run with nothing saved, whereas a sprite that will not load is counted and
        // skipped.
        if (!(fields >> file >> r.x >> r.y >> r.w >> r.h)) {
            std::fprintf(stderr, "%s:%d: expected FILE X Y W H\n", layout.c_str(), lineNo);
            SDL_FreeSurface(sheet);
            return 2;
        }
        if (!Stretch(sheet, file, r)) {
            std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), IMG_GetError());
            ++failed;
        }
    }
    const int rc = Save(sheet, out);
    std::printf("%s: mock-up %d x %d%s\n", out.c_str(), width, height, failed ? " (some failed)" : "");
    return rc ? rc : (failed ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
    // The layout form is tested first, as its seven arguments would also satisfy the sheet form's
    // minimum of five.
    if (argc == 7 && std::string(argv[1]) == "--layout") {
        if (IMG_Init(IMG_INIT_PNG) == 0) return 1;
        const int rc = Layout(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
        IMG_Quit();
        return rc;
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s OUT.png CELL BACKGROUND.svg SPRITE...\n"
                     "       %s --layout OUT.png WIDTH HEIGHT BACKGROUND.svg LAYOUT.txt\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const int cell = std::atoi(argv[2]);
    const std::string background = argv[3];
    std::vector<std::string> files(argv + 4, argv + argc);
    // atoi yields 0 for text that is not a number, so that is caught here too.
    if (cell < 4) {
        std::fprintf(stderr, "cell size too small: %s\n", argv[2]);
        return 2;
    }
    if (IMG_Init(IMG_INIT_PNG) == 0) {
        std::fprintf(stderr, "IMG_Init: %s\n", IMG_GetError());
        return 1;
    }
    const int gap = std::max(2, cell / 8);
    // With 96 pixel cells the gap is 12 and 1600 / 108 allows 14 columns; 20 sprites then need 2
    // rows, on a sheet of 1524 x 228. The floor of 1 covers cells wider than 1600, where the
    // division gives 0.
    const int cols = std::max(1, std::min(int(files.size()), 1600 / (cell + gap)));
    const int rows = int((files.size() + cols - 1) / cols);
    // The extra gap closes the right and bottom edges.
    const int width = cols * (cell + gap) + gap, height = rows * (cell + gap) + gap;
    SDL_Surface* sheet = Canvas(width, height, background);
    if (!sheet) return 1;
    int failed = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // Fills row by row: with 14 columns, sprite 15 lands in column 1 of row 1, at (120, 120)
        // for 96 pixel cells.
        const SDL_Rect r{gap + int(i % cols) * (cell + gap), gap + int(i / cols) * (cell + gap), cell, cell};
        if (!Blit(sheet, files[i], r)) {
            std::fprintf(stderr, "cannot load %s: %s\n", files[i].c_str(), IMG_GetError());
            // Magenta marks the cell of a sprite that failed, and the others keep their places.
            SDL_FillRect(sheet, &r, SDL_MapRGBA(sheet->format, 0xff, 0x00, 0xff, 0xff));
            ++failed;
        }
    }
    const int rc = Save(sheet, out);
    IMG_Quit();
    // A failed save is returned before the summary is printed.
    if (rc) return rc;
    std::printf("%s: %zu sprites, %d x %d cells of %d px%s\n", out.c_str(), files.size(), cols, rows, cell,
                failed ? " (some failed)" : "");
    return failed ? 1 : 0;
}
