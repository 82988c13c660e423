// Text pictures: font choice per text, SDL_ttf rendering, eviction.
#include "platform/sdl/sdl_text.h"

#include <algorithm>

#include "engine/log.h"

namespace qd {

namespace fs = std::filesystem;

namespace {
constexpr int kProbePx = 16;  // a font first opened to ask for glyphs

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte tell how many continuation bytes follow; -1 marks a byte
        // that cannot start a sequence. For C3 A9, extra is 1 and the lead leaves 3, then (3 << 6)
        // | 0x29 gives U+00E9.
        const int extra = b < 0x80           ? 0
                          : (b >> 5) == 0x6  ? 1
                          : (b >> 4) == 0xE  ? 2
                          : (b >> 3) == 0x1E ? 3
                                             : -1;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the string counts as malformed, so the loop below never
        // reads past it.
        bool ok = extra >= 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c >> 6) == 0x2;
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a malformed sequence only one byte is skipped, so a valid character right behind
        // it is still decoded.
        i += ok ? extra + 1 : 1;
    }
    return out;
}
}  // namespace

TextPictures::TextPictures(SDL_Renderer* renderer, size_t budgetBytes)
    : renderer_(renderer), budget_(budgetBytes) {}

// SDL_ttf must still be initialised here, since fonts have to be closed before TTF_Quit.
TextPictures::~TextPictures() {
    for (auto& [key, c] : pictures_) SDL_DestroyTexture(c.picture.texture);
    for (auto& [key, f] : fonts_) TTF_CloseFont(f.font);
}

TTF_Font* TextPictures::OpenFont(const std::string& file, int px, int outline) {
    auto it = fonts_.find(file);
    if (it == fonts_.end()) {
        TTF_Font* font = TTF_OpenFont(file.c_str(), px > 0 ? px : kProbePx);
        if (!font) {
            if (reported_.insert("open:" + file).second)
                log::Error("cannot open font {} ({})", file, TTF_GetError());
            return nullptr;
        }
        it = fonts_.emplace(file, Font{font, frame_, px > 0 ? px : kProbePx, 0}).first;
    }
    Font& f = it->second;
    f.lastUsed = frame_;
    if (px > 0 && px != f.px) {
        if (TTF_SetFontSize(f.font, px) != 0) {
            if (reported_.insert("size:" + file).second)
                log::Error("cannot set font {} to {} px ({})", file, px, TTF_GetError());
            return nullptr;
        }
        f.px = px;
    }
    if (px > 0 && outline != f.outline) {
        TTF_SetFontOutline(f.font, outline);
        f.outline = outline;
    }
    return f.font;
}

// Builds the list once per key, so font files added to the folder later are not picked up for a
// request already seen. The returned reference stays valid as other chains are added, because
// std::map does not move its elements.
const std::vector<std::string>& TextPictures::Chain(AssetStore& assets, const std::string& requested) {
    const std::string key = assets.root().string() + "|" + requested;
    if (auto it = chains_.find(key); it != chains_.end()) return it->second;
    std::vector<std::string> chain;
    auto add = [&](const std::string& path) {
        if (auto file = assets.Resolve(path, {".ttf", ".otf", ".ttc"})) {
            // The requested font may be the default one too; the check keeps a file from being
            // probed twice.
            if (std::find(chain.begin(), chain.end(), file->string()) == chain.end())
                chain.push_back(file->string());
        } else if (reported_.insert("missing:" + path).second) {
            log::Error("missing font asset \"{}\" (under {})", path, assets.root().string());
        }
    };
    if (!requested.empty()) add(requested);
    add(kDefaultFont);
    std::vector<std::string> others;
    std::error_code ec;
    // With the error code passed, a missing folder yields an empty loop instead of an exception,
    // leaving just the fonts resolved above.
    for (auto& entry : fs::directory_iterator(assets.root() / "Fonts", ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".ttf" || ext == ".otf" || ext == ".ttc") others.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting makes the fallback font the same from one run to the
    // next.
    std::sort(others.begin(), others.end());
    for (auto& f : others)
        if (std::find(chain.begin(), chain.end(), f) == chain.end()) chain.push_back(f);
    return chains_.emplace(key, std::move(chain)).first->second;
}

std::optional<std::string> TextPictures::Choose(AssetStore& assets, const Text& text) {
    // Whether a font has a glyph does not depend on its size: probe at whichever it has.
    const auto& chain = Chain(assets, text.font);
    const auto codes = CodePoints(text.text);
    std::optional<std::string> best;
    size_t bestCount = 0;
    for (auto& file : chain) {
        TTF_Font* font = OpenFont(file, 0, 0);
        if (!font) continue;
        const size_t have = std::count_if(codes.begin(), codes.end(), [&](uint32_t c) {
            return c == '\n' || c == '\r' || c == ' ' || TTF_GlyphIsProvided32(font, c);
        });
        if (have == codes.size()) return file;
        if (!best || have > bestCount) {
            best = file;
            bestCount = have;
        }
    }
    if (!best && reported_.insert("none").second)
        log::Error("no font to draw texts with (none under {})", (assets.root() / "Fonts").string());
    return best;
}

TextPictures::Picture TextPictures::Get(AssetStore& assets, const Text& text, int px, int wrapPx,
                                        int outlinePx) {
    const PictureView key{assets.root().native(),       text.font, px, wrapPx, outlinePx,
                          static_cast<int>(text.align), text.text};
    if (auto it = pictures_.find(key); it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.picture;
    }
    const auto file = Choose(assets, text);
    if (!file) return {};
    TTF_Font* font = OpenFont(*file, px, outlinePx);
    if (!font) return {};
    TTF_SetFontWrappedAlign(font, text.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : text.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(),
                                                          SDL_Color{255, 255, 255, 255}, std::max(wrapPx, 0));
    Picture p;
    if (surface) {
        p.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        p.width = surface->w;
        p.height = surface->h;
        SDL_FreeSurface(surface);
    }
    if (!p.texture) {
        if (reported_.insert("render:" + text.text).second)
            log::Error("cannot draw the text \"{}\" ({})", text.text, TTF_GetError());
        return {};
    }
    SDL_SetTextureBlendMode(p.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(p.texture, SDL_ScaleModeLinear);
    p.id = nextId_++;
    const size_t bytes = static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4;
    pictures_.emplace(PictureKey{std::string(key.root), std::string(key.font), px, wrapPx, outlinePx,
                                 key.align, std::string(key.text)},
                      Cached{p, frame_, bytes});
    bytes_ += bytes;
    Trim();  // never frees the new picture: it counts as drawn this frame
    return p;
}

void TextPictures::Trim() {
    while (bytes_ > budget_) {
        auto oldest = pictures_.end();
        for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
            if (it->second.lastUsed < frame_ &&
                (oldest == pictures_.end() || it->second.lastUsed < oldest->second.lastUsed))
                oldest = it;
        if (oldest == pictures_.end()) return;
        SDL_DestroyTexture(oldest->second.picture.texture);
        bytes_ -= oldest->second.bytes;
        pictures_.erase(oldest);
    }
}

void TextPictures::EndFrame() {
    ++frame_;
    std::erase_if(pictures_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        SDL_DestroyTexture(kv.second.picture.texture);
        bytes_ -= kv.second.bytes;
        return true;
    });
    std::erase_if(fonts_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        TTF_CloseFont(kv.second.font);
        return true;
    });
}

}  // namespace qd
