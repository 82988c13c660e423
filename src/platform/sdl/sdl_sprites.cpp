// Sprite textures: decoding, SVG size buckets, eviction by age and by budget.
#include "platform/sdl/sdl_sprites.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/log.h"

namespace qd {

namespace {
// Eight steps per doubling put neighbouring buckets about 9% apart (2^(1/8) = 1.09), which bounds
// how much larger than needed an SVG is rasterised.
constexpr int kStepsPerOctave = 8;
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer, size_t budgetBytes)
    : renderer_(renderer), budget_(budgetBytes) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0)
            maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
        if (info.num_texture_formats > 0 && SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[0]) &&
            SDL_BITSPERPIXEL(info.texture_formats[0]) == 32)
            nativeFormat_ = info.texture_formats[0];
    }
}

void SpriteTextures::KeepStartList() {
    if (!disk_ || startLog_.empty()) return;
    if (disk_->StartList(windowWidth_, windowHeight_) != startLog_)
        disk_->WriteStartList(windowWidth_, windowHeight_, startLog_);
    startLog_.clear();
}

SpriteTextures::~SpriteTextures() {
    // A run that ends within its first frames still tells the next start what they needed.
    if (frame_ < kStartFrames) KeepStartList();
    for (auto& [file, f] : files_)
        for (auto& e : f.sizes) SDL_DestroyTexture(e.texture);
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

SpriteTextures::Texture SpriteTextures::Get(const SpriteAsset& sprite, float pxWidth, float pxHeight) {
    const std::string& path = sprite.file.native();
    auto known = byAsset_.find(&sprite);
    if (known == byAsset_.end() || known->second->first != path) {
        auto fit = files_.find(path);
        if (fit == files_.end()) fit = files_.emplace(path, File{}).first;
        known = byAsset_.insert_or_assign(&sprite, fit).first;
    }
    File& file = known->second->second;
    if (file.failed) return {};
    int bucket = 0;
    if (sprite.isSvg) {
        const float scale = std::max(pxWidth / sprite.width, pxHeight / sprite.height);
        const float limit = maxTextureSize_ / std::max(sprite.width, sprite.height);
        bucket = std::min(Bucket(scale), Bucket(limit) - 1);
    }
    auto it = std::find_if(file.sizes.begin(), file.sizes.end(),
                           [&](const Entry& e) { return e.bucket == bucket; });
    if (it == file.sizes.end() && sprite.isSvg)
        if (bool opaque = false, made = false;
            SDL_Surface* ready = TakeStartPicture(sprite, bucket, &opaque, &made)) {
            Insert(file, bucket, Upload(sprite, ready, nullptr, made, &opaque));
            if (file.failed) return {};
            it = std::find_if(file.sizes.begin(), file.sizes.end(),
                              [&](const Entry& e) { return e.bucket == bucket; });
        }
    if (it == file.sizes.end()) {
        if (deferring_ && sprite.isSvg) {
            const bool known = std::any_of(deferred_.begin(), deferred_.end(), [&](const Deferred& d) {
                return d.file == &file && d.bucket == bucket;
            });
            if (!known) deferred_.push_back({&sprite, &file, bucket});
            return {};
        }
        Insert(file, bucket, Load(sprite, bucket));
        if (file.failed) return {};
        it = std::find_if(file.sizes.begin(), file.sizes.end(),
                          [&](const Entry& e) { return e.bucket == bucket; });
    }
    it->lastUsed = frame_;
    return {it->texture, it->id, it->opaque};
}

void SpriteTextures::Insert(File& file, int bucket, Uploaded uploaded) {
    SDL_Texture* t = uploaded.texture;
    if (!t) {
        file.failed = true;
        return;
    }
    int w = 0, h = 0;
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    file.sizes.push_back(Entry{t, nextId_++, bytes, frame_, bucket, uploaded.opaque});
    bytes_ += bytes;
    Trim();  // never frees the new entry: it counts as drawn this frame
}

void SpriteTextures::LoadDeferred() {
    std::vector<SDL_Surface*> surfaces(deferred_.size(), nullptr);
    // SDL keeps its error text per thread: a worker's failure is read there.
    std::vector<std::string> errors(deferred_.size());
    std::vector<char> made(deferred_.size(), 1), opaque(deferred_.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < deferred_.size();) {
            bool rasterised = true, full = false;
            surfaces[i] = Rasterise(*deferred_[i].sprite, deferred_[i].bucket, &rasterised, &full);
            made[i] = rasterised;
            opaque[i] = full;
            if (!surfaces[i]) errors[i] = SDL_GetError();
        }
    };
    // Textures are made on this thread only; the pictures' pixels on as many as help. SDL's own
    // threads, since SDL frees its per-thread state (the error text) only for those.
    const size_t helpers = std::min<size_t>(deferred_.size(), std::max(1, SDL_GetCPUCount())) - 1;
    std::vector<SDL_Thread*> threads;
    const auto run = [](void* w) {
        (*static_cast<decltype(work)*>(w))();
        return 0;
    };
    for (size_t i = 0; i < std::min<size_t>(helpers, 3); ++i)
        if (SDL_Thread* t = SDL_CreateThread(run, "rasterise", &work))
            threads.push_back(t);
        else
            break;  // no thread to be had: this one does the rest
    work();
    for (SDL_Thread* t : threads) SDL_WaitThread(t, nullptr);
    for (size_t i = 0; i < deferred_.size(); ++i) {
        const Deferred& d = deferred_[i];
        if (d.file->failed) {  // another size of the same broken file, already reported
            if (surfaces[i]) SDL_FreeSurface(surfaces[i]);
            continue;
        }
        const bool full = opaque[i] != 0;
        Insert(*d.file, d.bucket,
               Upload(*d.sprite, surfaces[i], errors[i].empty() ? nullptr : errors[i].c_str(), made[i] != 0,
                      &full));
    }
    deferred_.clear();
}

void SpriteTextures::PixelSize(const SpriteAsset& sprite, int bucket, int* width, int* height) {
    const float scale = BucketScale(bucket);
    *width = std::max(1, static_cast<int>(std::ceil(sprite.width * scale)));
    *height = std::max(1, static_cast<int>(std::ceil(sprite.height * scale)));
}

SDL_Surface* SpriteTextures::Rasterise(const SpriteAsset& sprite, int bucket, bool* made,
                                       bool* opaque) const {
    int w = 0, h = 0;
    PixelSize(sprite, bucket, &w, &h);
    *made = true;
    std::string svg;
    if (!ReadWholeFile(sprite.file, svg)) {
        SDL_SetError("Couldn't open %s", sprite.file.c_str());
        return nullptr;
    }
    const std::string key = disk_ && disk_->enabled() ? RasterCache::KeyOf(svg, w, h) : std::string();
    if (!key.empty())
        if (SDL_Surface* kept = disk_->Load(key, opaque)) {
            *made = false;
            return kept;
        }
    SDL_Surface* surface = RasteriseSvg(svg, w, h, opaque);
    if (surface && !key.empty()) disk_->Store(key, surface, *opaque);
    return surface;
}

SpriteTextures::Uploaded SpriteTextures::Load(const SpriteAsset& sprite, int bucket) {
    if (!sprite.isSvg) return Upload(sprite, IMG_Load(sprite.file.c_str()));
    bool made = true, opaque = false;
    SDL_Surface* surface = Rasterise(sprite, bucket, &made, &opaque);
    return Upload(sprite, surface, nullptr, made, &opaque);
}

void SpriteTextures::UseDiskCache(RasterCache* disk, StartPictures* start, int windowWidth,
                                  int windowHeight) {
    disk_ = disk;
    start_ = start;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
}

SDL_Surface* SpriteTextures::TakeStartPicture(const SpriteAsset& sprite, int bucket, bool* opaque,
                                              bool* made) {
    if (!disk_) return nullptr;
    int w = 0, h = 0;
    PixelSize(sprite, bucket, &w, &h);
    if (frame_ < kStartFrames) {
        RasterCache::StartPicture p{sprite.file.string(), bucket, w, h};
        if (std::find(startLog_.begin(), startLog_.end(), p) == startLog_.end())
            startLog_.push_back(std::move(p));
    }
    return start_ ? start_->Take(sprite.file.string(), bucket, w, h, opaque, made) : nullptr;
}

SpriteTextures::Uploaded SpriteTextures::Upload(const SpriteAsset& sprite, SDL_Surface* surface,
                                                const char* error, bool made, const bool* known) {
    if (sprite.isSvg && surface) ++(made ? rasterised : fromDisk);
    const bool opaque = surface && (known ? *known : IsOpaque(surface));
    if (surface && nativeFormat_ && surface->format->format != nativeFormat_) {
        // Pictures are made in kPictureFormat, which is every renderer here has first; another
        // renderer's own is converted to once.
        if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, nativeFormat_, 0)) {
            SDL_FreeSurface(surface);
            surface = converted;
        }
    }
    SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
    if (surface) SDL_FreeSurface(surface);
    if (!texture) {
        log::Error("cannot decode picture \"{}\" ({}): {}", sprite.path, sprite.file.string(),
                   error ? error : SDL_GetError());
        return {};
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return {texture, opaque};
}

void SpriteTextures::Free(std::vector<Entry>& sizes, size_t index) {
    SDL_DestroyTexture(sizes[index].texture);
    bytes_ -= sizes[index].bytes;
    sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(index));
}

void SpriteTextures::Trim() {
    while (bytes_ > budget_) {
        std::vector<Entry>* oldestIn = nullptr;
        size_t oldest = 0;
        for (auto& [path, f] : files_)
            for (size_t i = 0; i < f.sizes.size(); ++i)
                if (f.sizes[i].lastUsed < frame_ &&
                    (!oldestIn || f.sizes[i].lastUsed < (*oldestIn)[oldest].lastUsed)) {
                    oldestIn = &f.sizes;
                    oldest = i;
                }
        if (!oldestIn) return;  // everything left is drawn this frame
        Free(*oldestIn, oldest);
    }
}

void SpriteTextures::EndFrame() {
    ++frame_;
    if (frame_ == kStartFrames) KeepStartList();
    for (auto& [path, f] : files_)
        for (size_t i = f.sizes.size(); i-- > 0;)
            if (frame_ - f.sizes[i].lastUsed > kKeepFrames) Free(f.sizes, i);
}

}  // namespace qd
