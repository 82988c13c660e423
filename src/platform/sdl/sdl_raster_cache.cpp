// The disk cache of rasterised pictures and the start pictures loaded beside the window's opening.
#include "platform/sdl/sdl_raster_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/md5.h"

namespace qd {

namespace fs = std::filesystem;

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

constexpr char kMagic[8] = {'Q', 'D', 'P', 'I', 'X', 'E', 'L', '1'};
constexpr size_t kKeyChars = 32;  // MD5 in hex
constexpr int kMaxSide = 16384;

struct Header {
    char magic[8];
    uint32_t width, height, format, flags;  // flags: 1 = opaque
    char key[kKeyChars];
    uint64_t checksum;
};

// Enough to tell a damaged file from a whole one; no defence against a forger, who could as well
// replace the game's own files.
uint64_t Checksum(const uint8_t* bytes, size_t size) {
    uint64_t h = 0xcbf29ce484222325ull ^ size;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

std::string Text(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

bool ReadWholeFile(const fs::path& file, std::string& out) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    out.clear();
    char chunk[16384];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) out.append(chunk, n);
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    return ok;
}

bool IsOpaque(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s->format;
    if (SDL_HasColorKey(const_cast<SDL_Surface*>(s))) return false;
    if (!f->Amask) return f->palette == nullptr;
    if (f->BytesPerPixel != 4) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] & f->Amask) != f->Amask) return false;
    }
    return true;
}

SDL_Surface* InPictureFormat(SDL_Surface* surface) {
    if (!surface || surface->format->format == kPictureFormat) return surface;
    // The software renderer blends a picture of another channel order pixel by pixel through its
    // slowest path, every frame.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, kPictureFormat, 0);
    if (!converted) return surface;
    SDL_FreeSurface(surface);
    return converted;
}

SDL_Surface* RasteriseSvg(std::string_view svg, int width, int height, bool* opaque) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    SDL_RWclose(rw);
    *opaque = surface && IsOpaque(surface);
    return InPictureFormat(surface);
}

// ---- RasterCache

fs::path RasterCache::DefaultFolder() {
    auto absolute = [](const char* name) -> fs::path {
        const char* value = std::getenv(name);
        if (!value || !*value) return {};
        fs::path p(value);
        return p.is_absolute() ? p : fs::path();
    };
#ifdef _WIN32
    if (fs::path local = absolute("LOCALAPPDATA"); !local.empty()) return local / "quadrille" / "pictures";
#endif
    if (fs::path xdg = absolute("XDG_CACHE_HOME"); !xdg.empty()) return xdg / "quadrille" / "pictures";
    if (fs::path home = absolute("HOME"); !home.empty()) return home / ".cache" / "quadrille" / "pictures";
    return {};
}

RasterCache::RasterCache(fs::path folder, size_t budgetBytes)
    : folder_(std::move(folder)), budget_(budgetBytes) {
    if (folder_.empty()) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) {
        folder_.clear();  // a folder that cannot be made is no cache
        return;
    }
    if (kThreads) writer_ = std::thread([this] { Run(); });
}

RasterCache::~RasterCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (writer_.joinable()) writer_.join();
}

std::string RasterCache::KeyOf(std::string_view svg, int width, int height) {
    const std::string what = std::string("quadrille ") + QUADRILLE_VERSION + ", SDL_image " +
                             Text(*IMG_Linked_Version()) + ", " + std::to_string(width) + "x" +
                             std::to_string(height) + '\0';
    return Md5().Update(what.data(), what.size()).Update(svg.data(), svg.size()).HexDigest();
}

fs::path RasterCache::FileOf(const std::string& key) const { return folder_ / (key + ".px"); }

SDL_Surface* RasterCache::Load(const std::string& key, bool* opaque) const {
    if (!enabled() || key.size() != kKeyChars) return nullptr;
    const fs::path file = FileOf(key);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return nullptr;
    Header h{};
    SDL_Surface* surface = nullptr;
    bool whole = std::fread(&h, sizeof h, 1, in) == 1 && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 &&
                 std::memcmp(h.key, key.data(), kKeyChars) == 0 && h.width > 0 && h.height > 0 &&
                 h.width <= kMaxSide && h.height <= kMaxSide && SDL_BITSPERPIXEL(h.format) == 32 &&
                 SDL_BYTESPERPIXEL(h.format) == 4;
    if (whole)
        surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(h.width), static_cast<int>(h.height), 32,
                                                 h.format);
    if (surface) {
        const size_t row = size_t{h.width} * 4;
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        if (static_cast<size_t>(surface->pitch) == row) {
            whole = std::fread(pixels, row * h.height, 1, in) == 1;
        } else {
            for (uint32_t y = 0; whole && y < h.height; ++y)
                whole = std::fread(pixels + size_t{y} * surface->pitch, row, 1, in) == 1;
        }
        char extra;
        whole = whole && std::fread(&extra, 1, 1, in) == 0;  // nothing after the pixels
        if (whole && static_cast<size_t>(surface->pitch) == row)
            whole = Checksum(pixels, row * h.height) == h.checksum;
        else if (whole)
            whole = false;  // written row by row only where the pitch is the row's width
    }
    std::fclose(in);
    std::error_code ec;
    if (!whole) {
        if (surface) SDL_FreeSurface(surface);
        fs::remove(file, ec);
        return nullptr;
    }
    *opaque = (h.flags & 1) != 0;
    // Used now: the last to go when the folder is over its budget.
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
    ++hits_;
    return surface;
}

void RasterCache::Store(const std::string& key, const SDL_Surface* picture, bool opaque) {
    if (!enabled() || key.size() != kKeyChars || !picture || picture->format->BytesPerPixel != 4) return;
    const size_t row = static_cast<size_t>(picture->w) * 4, size = row * static_cast<size_t>(picture->h);
    Job job{key, std::vector<uint8_t>(sizeof(Header) + size)};
    uint8_t* pixels = job.bytes.data() + sizeof(Header);
    for (int y = 0; y < picture->h; ++y)
        std::memcpy(pixels + y * row, static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch, row);
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.width = static_cast<uint32_t>(picture->w);
    h.height = static_cast<uint32_t>(picture->h);
    h.format = picture->format->format;
    h.flags = opaque ? 1 : 0;
    std::memcpy(h.key, key.data(), kKeyChars);
    h.checksum = Checksum(pixels, size);
    std::memcpy(job.bytes.data(), &h, sizeof h);
    if (!kThreads) {
        Write(job);
        Trim();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void RasterCache::Flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return jobs_.empty() && !writing_; });
}

void RasterCache::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, with everything written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        const bool last = jobs_.empty();
        writing_ = true;
        lock.unlock();
        Write(job);
        if (last) Trim();
        lock.lock();
        writing_ = false;
        done_.notify_all();
    }
}

void RasterCache::Write(const Job& job) {
    const fs::path file = FileOf(job.key);
    fs::path temporary = file;
    temporary += ".tmp" + std::to_string(reinterpret_cast<uintptr_t>(&job) & 0xffff);
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    const bool ok = std::fwrite(job.bytes.data(), job.bytes.size(), 1, out) == 1;
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (ok && closed) fs::rename(temporary, file, ec);
    if (!ok || !closed || ec) {
        fs::remove(temporary, ec);
        return;
    }
    ++stored_;
}

void RasterCache::Trim() {
    struct Kept {
        fs::path file;
        fs::file_time_type used;
        uintmax_t size;
    };
    std::vector<Kept> files;
    uintmax_t total = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".px") continue;
        std::error_code e;
        const uintmax_t size = it->file_size(e);
        const auto used = it->last_write_time(e);
        if (e) continue;
        files.push_back({it->path(), used, size});
        total += size;
    }
    if (total <= budget_) return;
    std::sort(files.begin(), files.end(), [](const Kept& a, const Kept& b) { return a.used < b.used; });
    for (const Kept& k : files) {
        if (total <= budget_) break;
        if (fs::remove(k.file, ec)) total -= k.size;
    }
}

std::vector<RasterCache::StartPicture> RasterCache::StartList(int windowWidth, int windowHeight) const {
    std::vector<StartPicture> out;
    if (!enabled()) return out;
    std::ifstream in(folder_ /
                     ("start-" + std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + ".list"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        StartPicture p;
        if (!(fields >> p.bucket >> p.width >> p.height) || p.width <= 0 || p.height <= 0 ||
            p.width > kMaxSide || p.height > kMaxSide)
            return {};
        fields >> std::ws;
        std::getline(fields, p.file);
        if (p.file.empty()) return {};
        out.push_back(std::move(p));
    }
    return out;
}

void RasterCache::WriteStartList(int windowWidth, int windowHeight,
                                 const std::vector<StartPicture>& pictures) {
    if (!enabled()) return;
    const fs::path file =
        folder_ / ("start-" + std::to_string(windowWidth) + "x" + std::to_string(windowHeight) + ".list");
    fs::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const StartPicture& p : pictures)
            out << p.bucket << ' ' << p.width << ' ' << p.height << ' ' << p.file << '\n';
        if (!out) return;
    }
    std::error_code ec;
    fs::rename(temporary, file, ec);
    if (ec) fs::remove(temporary, ec);
}

// ---- StartPictures

StartPictures::StartPictures(RasterCache& cache, std::vector<RasterCache::StartPicture> pictures)
    : cache_(cache) {
    if (!kThreads || pictures.empty()) return;
    for (auto& p : pictures) entries_.push_back({std::move(p)});
    // SDL's own threads, since SDL frees its per-thread state (the error text) only for those.
    const size_t workers =
        std::min<size_t>({entries_.size(), 3, static_cast<size_t>(std::max(1, SDL_GetCPUCount()))});
    for (size_t i = 0; i < workers; ++i)
        if (SDL_Thread* t = SDL_CreateThread(Work, "start pictures", this)) threads_.push_back(t);
    if (threads_.empty()) entries_.clear();  // no thread to be had: the frames make them
}

StartPictures::~StartPictures() {
    for (SDL_Thread* t : threads_) SDL_WaitThread(t, nullptr);
    for (Entry& e : entries_)
        if (!e.taken && e.surface) SDL_FreeSurface(e.surface);
}

int StartPictures::Work(void* self) {
    auto& s = *static_cast<StartPictures*>(self);
    for (size_t i; (i = s.next_++) < s.entries_.size();) {
        const RasterCache::StartPicture& p = s.entries_[i].picture;
        SDL_Surface* surface = nullptr;
        bool opaque = false, made = false;
        std::string svg;
        if (ReadWholeFile(p.file, svg)) {
            const std::string key = RasterCache::KeyOf(svg, p.width, p.height);
            surface = s.cache_.Load(key, &opaque);
            if (!surface) {
                surface = RasteriseSvg(svg, p.width, p.height, &opaque);
                made = surface != nullptr;
                if (surface) s.cache_.Store(key, surface, opaque);
            }
        }
        {
            std::lock_guard lock(s.mutex_);
            s.entries_[i].surface = surface;
            s.entries_[i].opaque = opaque;
            s.entries_[i].made = made;
            s.entries_[i].done = true;
        }
        s.ready_.notify_all();
    }
    return 0;
}

SDL_Surface* StartPictures::Take(const std::string& file, int bucket, int width, int height, bool* opaque,
                                 bool* made) {
    const RasterCache::StartPicture wanted{file, bucket, width, height};
    for (Entry& e : entries_) {
        if (e.taken || !(e.picture == wanted)) continue;
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return e.done; });
        e.taken = true;
        ++taken_;
        *opaque = e.opaque;
        if (made) *made = e.made;
        return e.surface;
    }
    return nullptr;
}

}  // namespace qd
