// Text pictures for the SDL renderer through SDL_ttf (shaped by HarfBuzz where SDL_ttf has it).
// A text is drawn with the first font that has every one of its glyphs: the font it asks for,
// then the game's default font, then every other font under "Fonts/" in name order. Pictures are
// white on clear, tinted when drawn, and freed when not drawn for a while.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/assets.h"
#include "engine/components.h"

namespace qd {

class TextPictures {
public:
    static constexpr const char* kDefaultFont = "Fonts/NotoSansCJKsc-Regular";
    static constexpr uint64_t kKeepFrames = 120;

    struct Picture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // pixels
    };

    explicit TextPictures(SDL_Renderer* renderer);
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    // The text set at `px` pixels per em, wrapped at wrapPx pixels (0: only at line breaks), with
    // an outline of outlinePx pixels drawn instead of the glyphs when outlinePx > 0. No texture
    // when no font can be had (reported once).
    Picture Get(AssetStore& assets, const Text& text, int px, int wrapPx, int outlinePx);
    // Ends a frame: pictures and fonts unused for kKeepFrames frames are freed.
    void EndFrame();

private:
    using FontKey = std::tuple<std::string, int, int>;  // file, px, outline
    struct Font {
        TTF_Font* font;
        uint64_t lastUsed;
    };
    // asset folder and requested font, px, wrap, outline, alignment, text
    using PictureKey = std::tuple<std::string, int, int, int, int, std::string>;
    struct Cached {
        Picture picture;
        uint64_t lastUsed;
    };
    TTF_Font* OpenFont(const std::string& file, int px, int outline);
    // The font files to try for a text, in order (found once per asset folder and request).
    const std::vector<std::string>& Chain(AssetStore& assets, const std::string& requested);
    std::optional<std::string> Choose(AssetStore& assets, const Text& text);

    SDL_Renderer* renderer_;
    uint64_t frame_ = 0;
    std::map<FontKey, Font> fonts_;
    std::map<PictureKey, Cached> pictures_;
    std::map<std::string, std::vector<std::string>> chains_;
    std::set<std::string> reported_;
};

}  // namespace qd
