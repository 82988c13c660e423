// Rasterised SVG pictures kept on disk between runs, in the user's cache folder: a start takes the
// pictures an earlier one made instead of rasterising them again. A picture is keyed by the game's
// version, the rasteriser's, the SVG's bytes and its pixel size, so a change to any of them misses.
// Each file carries its key, its size and a checksum of its pixels; a file that fails any check is
// ignored and removed. The folder is kept under a budget in bytes, the files used longest ago
// removed first. Writes are made on a thread of their own where there are threads, and land whole
// (a temporary file renamed) or not at all.
//
// The cache also remembers which pictures the first frames of a start needed, per window size, so
// the next start can load or rasterise them on worker threads while the window and its renderer
// are made (StartPictures).
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qd {

class RasterCache {
public:
    static constexpr size_t kDefaultBudget = size_t{64} << 20;

    // $XDG_CACHE_HOME/quadrille/pictures, else $HOME/.cache/quadrille/pictures; empty when
    // neither variable names an absolute folder.
    static std::filesystem::path DefaultFolder();

    // An empty folder: no cache (every lookup misses, nothing is written).
    explicit RasterCache(std::filesystem::path folder, size_t budgetBytes = kDefaultBudget);
    ~RasterCache();  // waits for the queued writes
    RasterCache(const RasterCache&) = delete;
    RasterCache& operator=(const RasterCache&) = delete;

    bool enabled() const { return !folder_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }

    // The key of an SVG's bytes rasterised at width x height pixels.
    static std::string KeyOf(std::string_view svg, int width, int height);
    // The picture stored under the key, in kPictureFormat, and whether it is opaque; null when
    // missing, or damaged (then removed). Any thread.
    SDL_Surface* Load(const std::string& key, bool* opaque) const;
    // Writes a copy of the picture under the key. Any thread.
    void Store(const std::string& key, const SDL_Surface* picture, bool opaque);
    // Waits until every queued write is on disk.
    void Flush();

    // One picture a start needed: the file, its size bucket and its pixel size.
    struct StartPicture {
        std::string file;
        int bucket = 0, width = 0, height = 0;
        bool operator==(const StartPicture&) const = default;
    };
    // The pictures the first frames of the last start in a window of this size needed (none when
    // unknown or unreadable).
    std::vector<StartPicture> StartList(int windowWidth, int windowHeight) const;
    void WriteStartList(int windowWidth, int windowHeight, const std::vector<StartPicture>& pictures);

    uint64_t hits() const { return hits_; }
    uint64_t stored() const { return stored_; }

private:
    struct Job {
        std::string key;
        std::vector<uint8_t> bytes;  // the whole file
    };
    void Write(const Job& job);
    void Trim();
    void Run();
    std::filesystem::path FileOf(const std::string& key) const;

    std::filesystem::path folder_;
    size_t budget_;
    mutable std::atomic<uint64_t> hits_{0};
    std::atomic<uint64_t> stored_{0};
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job> jobs_;
    bool writing_ = false, stopping_ = false;
    std::thread writer_;
};

// Loads or rasterises a list of start pictures on worker threads, begun before the window opens;
// the sprite cache takes each one when a frame first needs it. Without threads it does nothing.
class StartPictures {
public:
    StartPictures(RasterCache& cache, std::vector<RasterCache::StartPicture> pictures);
    ~StartPictures();  // waits for the workers and frees what was never taken
    StartPictures(const StartPictures&) = delete;
    StartPictures& operator=(const StartPictures&) = delete;

    // The picture of the file at that bucket and pixel size, in kPictureFormat, once ready
    // (waiting for it when it is being made), and whether it is opaque; null when it is not on the
    // list or could not be made. Taken once. `made`: rasterised by a worker, not read back.
    SDL_Surface* Take(const std::string& file, int bucket, int width, int height, bool* opaque,
                      bool* made = nullptr);
    size_t taken() const { return taken_; }

private:
    struct Entry {
        RasterCache::StartPicture picture;
        SDL_Surface* surface = nullptr;
        bool opaque = false, made = false, done = false, taken = false;
    };
    static int Work(void* self);

    RasterCache& cache_;
    std::vector<Entry> entries_;
    std::atomic<size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<SDL_Thread*> threads_;
    size_t taken_ = 0;
};

// The format pictures are kept in: the renderers' own, so a picture is converted once, when made.
inline constexpr Uint32 kPictureFormat = SDL_PIXELFORMAT_ARGB8888;

// Rasterises an SVG's bytes at width x height, in kPictureFormat; null with SDL's error text set
// when it cannot. `opaque`: no pixel lets anything behind it show through.
SDL_Surface* RasteriseSvg(std::string_view svg, int width, int height, bool* opaque);
// A surface in kPictureFormat (the same one when it already is; else it is converted and freed).
SDL_Surface* InPictureFormat(SDL_Surface* surface);
// No pixel lets anything behind it show through (a full-screen backdrop, say). Only 32-bit
// surfaces are read; anything else with an alpha channel or a colour key counts as see-through.
bool IsOpaque(const SDL_Surface* surface);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& out);

}  // namespace qd
