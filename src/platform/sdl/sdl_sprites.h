// Sprite textures for the SDL renderer: PNGs as they are, SVGs rasterised at the size they are
// drawn, rounded up to a scale bucket so that animations reuse a few sizes. Textures not drawn for
// a while are freed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/assets.h"

namespace qd {

class SpriteTextures {
public:
    explicit SpriteTextures(SDL_Renderer* renderer);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // The texture to draw the sprite with when it covers pxWidth x pxHeight screen pixels; null
    // (with one error line per file) when the picture cannot be decoded.
    SDL_Texture* Get(const SpriteAsset& sprite, float pxWidth, float pxHeight);
    // Ends a frame: textures unused for kKeepFrames frames are freed.
    void EndFrame();

    uint64_t rasterised = 0;  // SVG rasterisations so far

    static constexpr uint64_t kKeepFrames = 120;

private:
    struct Entry {
        SDL_Texture* texture;
        uint64_t lastUsed;
    };
    // The SVG scale bucket for a wanted scale: the smallest 2^(k/8) at or above it.
    static int Bucket(float scale);
    static float BucketScale(int bucket);
    SDL_Texture* Load(const SpriteAsset& sprite, int bucket);

    SDL_Renderer* renderer_;
    int maxTextureSize_ = 4096;
    uint64_t frame_ = 0;
    std::map<std::pair<std::string, int>, Entry> entries_;  // (file, bucket; 0 for PNG)
    std::set<std::string> failed_;
};

}  // namespace qd
