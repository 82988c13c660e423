// Text pictures for the SDL renderer through SDL_ttf (shaped by HarfBuzz where SDL_ttf has it).
// A text is drawn with the first font that has every one of its glyphs: the font it asks for,
// then the game's default font, then every other font under "Fonts/" in name order. Pictures are
// white on clear, tinted when drawn, and freed when not drawn for a while or, over a budget in
// bytes, least recently drawn first (never one drawn in the current frame).
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/assets.h"
#include "engine/components.h"

namespace qd {

class TextPictures {
public:
    static constexpr const char* kDefaultFont = "Fonts/NotoSansCJKsc-Regular";
    static constexpr uint64_t kKeepFrames = 120;
    static constexpr size_t kDefaultBudget = size_t{16} << 20;

    struct Picture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;  // pixels
        uint64_t id = 0;            // names the picture's pixels, as SpriteTextures::Texture::id
    };

    explicit TextPictures(SDL_Renderer* renderer, size_t budgetBytes = kDefaultBudget);
    ~TextPictures();
    TextPictures(const TextPictures&) = delete;
    TextPictures& operator=(const TextPictures&) = delete;

    // The text set at `px` pixels per em, wrapped at wrapPx pixels (0: only at line breaks), with
    // an outline of outlinePx pixels drawn instead of the glyphs when outlinePx > 0. No texture
    // when no font can be had (reported once).
    Picture Get(AssetStore& assets, const Text& text, int px, int wrapPx, int outlinePx);
    // Ends a frame: pictures and fonts unused for kKeepFrames frames are freed.
    void EndFrame();

    size_t bytes() const { return bytes_; }

private:
    // One open font a file, set to the size and outline of its next text: opening a font file
    // reads and parses it, setting a size only scales it.
    struct Font {
        TTF_Font* font;
        uint64_t lastUsed;
        int px, outline;
    };
    // asset folder, requested font, px, wrap, outline, alignment, text. A lookup goes by views of
    // the text's own strings, so a hit copies nothing.
    template <class S>
    struct BasicKey {
        S root, font;
        int px, wrap, outline, align;
        S text;
        auto Tie() const {
            return std::tuple<std::string_view, std::string_view, int, int, int, int, std::string_view>(
                root, font, px, wrap, outline, align, text);
        }
    };
    using PictureKey = BasicKey<std::string>;
    using PictureView = BasicKey<std::string_view>;
    struct KeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return a.Tie() < b.Tie();
        }
    };
    struct Cached {
        Picture picture;
        uint64_t lastUsed;
        size_t bytes;
    };
    void Trim();
    // The file's font at that size and outline; any size when px is 0 (to ask for glyphs).
    TTF_Font* OpenFont(const std::string& file, int px, int outline);
    // The font files to try for a text, in order (found once per asset folder and request).
    const std::vector<std::string>& Chain(AssetStore& assets, const std::string& requested);
    std::optional<std::string> Choose(AssetStore& assets, const Text& text);

    SDL_Renderer* renderer_;
    uint64_t frame_ = 0;
    std::map<std::string, Font, std::less<>> fonts_;
    std::map<PictureKey, Cached, KeyLess> pictures_;
    size_t budget_;
    size_t bytes_ = 0;
    uint64_t nextId_ = 1;
    std::map<std::string, std::vector<std::string>> chains_;
    std::set<std::string> reported_;
};

}  // namespace qd
