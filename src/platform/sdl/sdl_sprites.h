// Sprite textures for the SDL renderer: PNGs as they are, SVGs rasterised at the size they are
// drawn, rounded up to a scale bucket so that animations reuse a few sizes. Textures not drawn for
// a while are freed, and the cache keeps under a budget in bytes by freeing the least recently
// drawn first (never one drawn in the current frame).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "platform/sdl/sdl_raster_cache.h"

namespace qd {

class SpriteTextures {
public:
    static constexpr uint64_t kKeepFrames = 120;
    static constexpr size_t kDefaultBudget = size_t{48} << 20;

    // A texture and the number that names its pixels: two lookups give the same id exactly when
    // they give the same picture, also across an eviction that frees one texture and makes
    // another at the same address.
    struct Texture {
        SDL_Texture* texture = nullptr;
        uint64_t id = 0;
        bool opaque = false;  // every pixel fully opaque: drawn at full alpha it needs no blending
    };

    explicit SpriteTextures(SDL_Renderer* renderer, size_t budgetBytes = kDefaultBudget);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // The texture to draw the sprite with when it covers pxWidth x pxHeight screen pixels; none
    // (with one error line per file) when the picture cannot be decoded. While deferring, an SVG
    // size not made yet is put down for LoadDeferred and none is returned.
    Texture Get(const SpriteAsset& sprite, float pxWidth, float pxHeight);
    // Rasterising is by far the dearest part of a frame that shows new pictures (the start screen
    // spends most of its time there): a frame first gathers the sizes it lacks, then they are
    // rasterised side by side on a few threads and the frame is prepared again.
    void SetDeferring(bool on) { deferring_ = on; }
    bool AnyDeferred() const { return !deferred_.empty(); }
    void LoadDeferred();
    // Ends a frame: textures unused for kKeepFrames frames are freed.
    void EndFrame();
    // SVG pictures are then taken from (and written to) the disk cache, and first from the start
    // pictures made beside the window's opening. The SVG sizes the first kStartFrames frames
    // needed become the start list of that window size. Both outlive this cache.
    void UseDiskCache(RasterCache* disk, StartPictures* start, int windowWidth, int windowHeight);
    static constexpr uint64_t kStartFrames = 10;
    // The start pictures are no longer looked at (they are about to go).
    void ForgetStartPictures() { start_ = nullptr; }
    uint64_t frames() const { return frame_; }

    size_t bytes() const { return bytes_; }  // pixels held, 4 bytes each
    size_t budget() const { return budget_; }
    uint64_t rasterised = 0;  // SVG rasterisations so far
    uint64_t fromDisk = 0;    // SVG pictures taken from the disk cache or the start pictures instead

private:
    struct Entry {
        SDL_Texture* texture;
        uint64_t id;
        size_t bytes;
        uint64_t lastUsed;
        int bucket;  // 0 for a PNG
        bool opaque;
    };
    struct File {
        bool failed = false;
        std::vector<Entry> sizes;
    };
    // The SVG scale bucket for a wanted scale: the smallest 2^(k/8) at or above it.
    static int Bucket(float scale);
    static float BucketScale(int bucket);
    // An SVG's picture at a bucket in kPictureFormat, from the disk cache when it is there (*made
    // false then), and whether it is opaque.
    SDL_Surface* Rasterise(const SpriteAsset& sprite, int bucket, bool* made, bool* opaque) const;
    static void PixelSize(const SpriteAsset& sprite, int bucket, int* width, int* height);
    struct Uploaded {
        SDL_Texture* texture = nullptr;
        bool opaque = false;
    };
    // The texture of a decoded surface (freed here), set up for drawing; none with an error line.
    // `error`: why the surface is missing, when that happened on another thread.
    // `made`: the surface was rasterised now (counted in `rasterised`), not read back; `opaque`:
    // whether it is, when known already.
    Uploaded Upload(const SpriteAsset& sprite, SDL_Surface* surface, const char* error = nullptr,
                    bool made = true, const bool* opaque = nullptr);
    Uploaded Load(const SpriteAsset& sprite, int bucket);
    // Files the new texture of a size (or the file's failure when none).
    void Insert(File& file, int bucket, Uploaded texture);
    // Frees the least recently drawn textures not drawn this frame until the cache fits its budget.
    void Trim();
    void Free(std::vector<Entry>& sizes, size_t index);

    struct Deferred {
        const SpriteAsset* sprite;
        File* file;
        int bucket;
    };

    // Writes the SVG sizes the first frames needed as the start list of the window's size.
    void KeepStartList();
    // The start picture of that size, when one was made; notes the size for the start list.
    SDL_Surface* TakeStartPicture(const SpriteAsset& sprite, int bucket, bool* opaque, bool* made);

    SDL_Renderer* renderer_;
    RasterCache* disk_ = nullptr;
    StartPictures* start_ = nullptr;
    int windowWidth_ = 0, windowHeight_ = 0;
    std::vector<RasterCache::StartPicture> startLog_;
    bool deferring_ = false;
    std::vector<Deferred> deferred_;
    int maxTextureSize_ = 4096;
    // The renderer's own pixel format: pictures are converted to it once when they are made
    // instead of on every draw (0: keep the picture's).
    Uint32 nativeFormat_ = 0;
    size_t budget_;
    size_t bytes_ = 0;
    uint64_t frame_ = 0;
    uint64_t nextId_ = 1;
    // by file path: the lookup compares the asset's own path string and copies nothing
    std::map<std::string, File, std::less<>> files_;
    // The file last found for an asset: a hit skips the path search. The path is checked still,
    // since a new asset store may put another asset where an old one was.
    std::unordered_map<const SpriteAsset*, std::map<std::string, File, std::less<>>::iterator> byAsset_;
};

}  // namespace qd
