// The picture cache on disk: a second start takes its SVG pictures from it, pixel for pixel; a
// damaged file is ignored, removed and made again; the folder keeps to its budget, oldest out
// first; the start list lets a start load its first pictures beside the window's opening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "context/context.h"
#include "game/game_loop.h"
#include "integration/sdl_fixture.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_raster_cache.h"

namespace qd {
namespace {

namespace fs = std::filesystem;
using qd::testing::Picture;
using qd::testing::TempAssets;
using qd::testing::UseOffscreenDrivers;

constexpr const char* kBadge =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="60"><rect width="100" height="60" rx="12" )"
    R"(fill="#3366cc"/><circle cx="30" cy="30" r="18" fill="#ffcc00" fill-opacity="0.7"/></svg>)";
constexpr const char* kBack =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="108" height="192"><rect width="108" height="192" )"
    R"(fill="#224466"/></svg>)";

// One run of the game's window over the test's assets and picture cache: a backdrop and two
// badges, drawn for a few frames, the last one read back.
struct GameRun {
    GameRun(const TempAssets& assets, const fs::path& cache) {
        UseOffscreenDrivers();
        platform =
            SdlPlatform::Create(SdlOptions{.sound = false, .keepLastFrame = true, .pictureCache = cache});
        if (!platform) return;
        platform->SetTargetFrameRate(0);
        context.emplace(ContextOptions{.assets = assets.dir()});
        loop.emplace(*context, *platform);
        Scene& scene = context->engine().scene;
        Node* cam = scene.CreateNode("Main Camera");
        cam->SetLocalPosition({0, 0, -10});
        cam->AddComponent<Camera>()->orthographicSize = 9.6f;
        auto sprite = [&](const char* picture, Vec3 pos, Vec3 scale, int order) {
            Node* n = scene.CreateNode(picture);
            n->SetLocalPosition(pos);
            n->SetLocalScale(scale);
            auto* s = n->AddComponent<SpriteRenderer>();
            s->sprite.Set(picture);
            s->sortingOrder = order;
        };
        sprite("Sprites/Back", {0, 0, 0}, {10, 10, 1}, 0);
        sprite("Sprites/Badge", {-2, 3, 0}, {2, 2, 1}, 1);
        sprite("Sprites/Badge", {2, -3, 0}, {3.5f, 3.5f, 1}, 2);
    }
    std::unique_ptr<Picture> Frames(int n, const fs::path& png) {
        for (int i = 0; i < n; ++i) loop->Frame();
        if (!platform->SaveScreenshot(png)) return nullptr;
        return std::make_unique<Picture>(png);
    }
    std::unique_ptr<SdlPlatform> platform;
    std::optional<GameContext> context;
    std::optional<GameLoop> loop;
};

bool SamePixels(const Picture& a, const Picture& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const SDL_Color p = a.At(x, y), q = b.At(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b) return false;
        }
    return true;
}

std::vector<fs::path> Pictures(const fs::path& cache) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(cache))
        if (e.path().extension() == ".px") out.push_back(e.path());
    return out;
}

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("Sprites/Badge.svg", kBadge);
        assets.Write("Sprites/Back.svg", kBack);
        cache = assets.dir() / "cache";
    }
    // The first run, with nothing cached: its picture, once its writes are on disk.
    std::unique_ptr<Picture> First() {
        GameRun run(assets, cache);
        EXPECT_NE(run.platform, nullptr);
        if (!run.platform) return nullptr;
        auto shot = run.Frames(3, assets.dir() / "first.png");
        EXPECT_EQ(run.platform->SvgRasterisations(), 3u);
        EXPECT_EQ(run.platform->PicturesFromCache(), 0u);
        return shot;
    }
    TempAssets assets;
    fs::path cache;
};

TEST_F(PictureCache, ASecondStartTakesItsPicturesFromDiskAndDrawsTheSame) {
    auto first = First();
    ASSERT_TRUE(first && first->ok());
    ASSERT_EQ(Pictures(cache).size(), 3u) << "one file a picture and size";
    GameRun second(assets, cache);
    auto again = second.Frames(3, assets.dir() / "second.png");
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(second.platform->SvgRasterisations(), 0u);
    EXPECT_EQ(second.platform->PicturesFromCache(), 3u);
    EXPECT_TRUE(SamePixels(*first, *again));

    // Another picture under the same name, or another size, is another key.
    assets.Write("Sprites/Badge.svg",
                 std::string(kBadge).replace(std::string(kBadge).find("#3366cc"), 7, "#cc3333"));
    GameRun changed(assets, cache);
    changed.Frames(3, assets.dir() / "changed.png");
    EXPECT_EQ(changed.platform->SvgRasterisations(), 2u) << "both sizes of the changed badge";
    EXPECT_EQ(changed.platform->PicturesFromCache(), 1u) << "the backdrop";
}

TEST_F(PictureCache, ADamagedFileIsIgnoredRemovedAndMadeAgain) {
    auto first = First();
    ASSERT_TRUE(first && first->ok());
    const auto files = Pictures(cache);
    ASSERT_EQ(files.size(), 3u);
    // One file cut short, one with a pixel changed, one with a byte of its header changed.
    fs::resize_file(files[0], fs::file_size(files[0]) - 1);
    auto poke = [](const fs::path& file, std::streamoff at) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(at);
        const char c = static_cast<char>(f.get() ^ 0x5a);
        f.seekp(at);
        f.put(c);
    };
    poke(files[1], static_cast<std::streamoff>(fs::file_size(files[1]) - 7));
    poke(files[2], 9);
    GameRun second(assets, cache);
    auto again = second.Frames(3, assets.dir() / "second.png");
    ASSERT_TRUE(again && again->ok());
    EXPECT_EQ(second.platform->SvgRasterisations(), 3u);
    EXPECT_EQ(second.platform->PicturesFromCache(), 0u);
    EXPECT_TRUE(SamePixels(*first, *again));
}

TEST_F(PictureCache, TheFolderKeepsToItsBudgetTheLeastRecentlyUsedGoingFirst) {
    RasterCache disk(cache, 3 * (100 * 100 * 4 + 128));
    auto picture = [](Uint8 shade) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, kPictureFormat);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, shade, shade, shade, 255));
        return s;
    };
    const std::string keys[4] = {RasterCache::KeyOf("a", 100, 100), RasterCache::KeyOf("b", 100, 100),
                                 RasterCache::KeyOf("c", 100, 100), RasterCache::KeyOf("a", 100, 101)};
    for (int i = 0; i < 3; ++i) {
        SDL_Surface* s = picture(static_cast<Uint8>(i * 40));
        disk.Store(keys[i], s, true);
        SDL_FreeSurface(s);
        disk.Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // distinct file times
    }
    bool opaque = false;
    SDL_Surface* used = disk.Load(keys[0], &opaque);  // "a" is used again: "b" is now the oldest
    ASSERT_NE(used, nullptr);
    EXPECT_TRUE(opaque);
    SDL_FreeSurface(used);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SDL_Surface* s = picture(200);
    disk.Store(keys[3], s, false);
    SDL_FreeSurface(s);
    disk.Flush();
    EXPECT_EQ(Pictures(cache).size(), 3u);
    for (int i : {0, 2, 3}) {
        SDL_Surface* kept = disk.Load(keys[i], &opaque);
        EXPECT_NE(kept, nullptr) << i;
        SDL_FreeSurface(kept);
    }
    EXPECT_EQ(disk.Load(keys[1], &opaque), nullptr);
    EXPECT_NE(keys[0], keys[3]) << "the size is part of the key";
}

TEST_F(PictureCache, AStartLoadsWhatTheLastStartNeededBesideTheWindowsOpening) {
    ASSERT_TRUE(First());
    RasterCache disk(cache);
    const auto list = disk.StartList(540, 960);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& p : list) EXPECT_TRUE(p.file.ends_with(".svg")) << p.file;
    // Made before the window: the frames take them as they are.
    GameRun second(assets, cache);
    auto shot = second.Frames(3, assets.dir() / "second.png");
    ASSERT_TRUE(shot && shot->ok());
    EXPECT_EQ(second.platform->SvgRasterisations(), 0u);
    EXPECT_EQ(second.platform->PicturesFromCache(), 3u);
    // With the pictures gone from the cache, the start list still has them made beside the
    // window's opening (on worker threads), and the frames rasterise none themselves.
    for (const auto& f : Pictures(cache)) fs::remove(f);
    StartPictures start(disk, list);
    bool opaque = false;
    SDL_Surface* back = start.Take(list[0].file, list[0].bucket, list[0].width, list[0].height, &opaque);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->w, list[0].width);
    EXPECT_EQ(back->format->format, kPictureFormat);
    SDL_FreeSurface(back);
    EXPECT_EQ(start.Take(list[0].file, list[0].bucket, list[0].width, list[0].height, &opaque), nullptr)
        << "taken once";
    disk.Flush();
    EXPECT_GE(Pictures(cache).size(), 1u) << "what the workers made is kept";
}

}  // namespace
}  // namespace qd
