// Sprite textures: decoding, SVG size buckets, eviction.
#include "platform/sdl/sdl_sprites.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace qd {

namespace {
// Eight steps per doubling put neighbouring buckets about 9% apart (2^(1/8) = 1.09), which bounds
// how much larger than needed an SVG is rasterised.
constexpr int kStepsPerOctave = 8;
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
        maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
}

// The renderer must still exist when this runs, because SDL frees a renderer's textures along with
// it.
SpriteTextures::~SpriteTextures() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.texture);
}

// Takes the logarithm in eighths of an octave and rounds up: scale 1.5 gives 4.68, so bucket 5,
// which BucketScale turns back into 1.54. The small subtraction keeps an exact step such as 2.0 in
// bucket 8 when float error lands just above it, and the floor of 1e-3 keeps zero out of log2.
int SpriteTextures::Bucket(float scale) {
    return static_cast<int>(std::ceil(std::log2(std::max(scale, 1e-3f)) * kStepsPerOctave - 1e-4f));
}

float SpriteTextures::BucketScale(int bucket) {
    return std::exp2(static_cast<float>(bucket) / kStepsPerOctave);
}

SDL_Texture* SpriteTextures::Get(const SpriteAsset& sprite, float pxWidth, float pxHeight) {
    const std::string file = sprite.file.string();
    // Failures are kept per file, not per bucket, so one failed load stops further attempts at
    // every size.
    if (failed_.contains(file)) return nullptr;
    int bucket = 0;
    if (sprite.isSvg) {
        const float scale = std::max(pxWidth / sprite.width, pxHeight / sprite.height);
        const float limit = maxTextureSize_ / std::max(sprite.width, sprite.height);
        // Bucket rounds up, so one step less stays within the texture limit: for a longest side of
        // 100 and a limit of 4096, the scale 40.96 falls in bucket 43, and bucket 42 gives about
        // 3805 pixels.
        bucket = std::min(Bucket(scale), Bucket(limit) - 1);
    }
    auto it = entries_.find({file, bucket});
    if (it == entries_.end()) {
        SDL_Texture* t = Load(sprite, bucket);
        if (!t) {
            failed_.insert(file);
            return nullptr;
        }
        it = entries_.emplace(std::make_pair(file, bucket), Entry{t, frame_}).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture;
}

SDL_Texture* SpriteTextures::Load(const SpriteAsset& sprite, int bucket) {
    SDL_Surface* surface = nullptr;
    if (sprite.isSvg) {
        const float scale = BucketScale(bucket);
        if (SDL_RWops* rw = SDL_RWFromFile(sprite.file.string().c_str(), "rb")) {
            surface = IMG_LoadSizedSVG_RW(rw, std::max(1, static_cast<int>(std::ceil(sprite.width * scale))),
                                          std::max(1, static_cast<int>(std::ceil(sprite.height * scale))));
            // The sized SVG loader leaves the stream open, unlike IMG_Load, which handles its own
            // file.
            SDL_RWclose(rw);
            ++rasterised;
        }
    } else {
        surface = IMG_Load(sprite.file.string().c_str());
    }
    SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!texture) {
        log::Error("cannot decode picture \"{}\" ({}): {}", sprite.path, sprite.file.string(),
                   SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

// A texture last used in frame 10 survives while frame_ is at most 130 and is destroyed when it
// becomes 131. Pointers from Get should therefore be fetched again each frame, not stored.
void SpriteTextures::EndFrame() {
    ++frame_;
    std::erase_if(entries_, [&](auto& kv) {
        if (frame_ - kv.second.lastUsed <= kKeepFrames) return false;
        SDL_DestroyTexture(kv.second.texture);
        return true;
    });
}

}  // namespace qd
