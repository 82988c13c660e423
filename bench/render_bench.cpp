// Frame cost of the SDL renderer (offscreen, software, as in CI): the empty board, a board full of
// blocks with texts and an interface, and the price of one SVG rasterisation on a cache miss.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "context/context.h"
#include "engine/log.h"
#include "game/game_loop.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_sprites.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBlock = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect x="2" y="2" width="96" height="96" rx="14" fill="#f2a93b"/>
  <rect x="12" y="10" width="76" height="22" rx="8" fill="#ffffff" fill-opacity="0.35"/>
</svg>)";

// An offscreen window and a game context (on the shipped assets by default), unpaced, showing the
// empty board.
struct Bench {
    explicit Bench(fs::path assets = {}) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        log::SetLevel(spdlog::level::err);
        platform = SdlPlatform::Create(SdlOptions{.sound = false});
        if (!platform) return;
        platform->SetTargetFrameRate(0);
        context.emplace(ContextOptions{.assets = std::move(assets)});
        loop.emplace(*context, *platform);
        // The empty board: a main camera and the 9 x 9 board picture, as a level starts.
        Scene& sc = context->engine().scene;
        Node* cam = sc.CreateNode("Main Camera");
        cam->SetLocalPosition({0, 0, -10});
        cam->AddComponent<Camera>()->background = {0.07f, 0.1f, 0.2f, 1};
        Node* boardNode = sc.CreateNode("Board");
        boardNode->SetLocalPosition({0, 1, 0});
        boardNode->AddComponent<SpriteRenderer>()->sprite.Set("Sprites/Board/Board99_0");
    }
    Scene& scene() { return context->engine().scene; }

    std::unique_ptr<SdlPlatform> platform;
    std::optional<GameContext> context;
    std::optional<GameLoop> loop;
};

void RenderFrames(benchmark::State& state, Bench& b) {
    b.loop->Frame();  // rasterise once, outside the measurement
    const uint64_t before = b.platform->SvgRasterisations();
    for (auto _ : state) b.platform->Render(b.scene());
    state.counters["rasterised"] = static_cast<double>(b.platform->SvgRasterisations() - before);
}

void BM_RenderEmptyBoard(benchmark::State& state) {
    Bench b;
    if (!b.platform) return state.SkipWithError("no offscreen window");
    RenderFrames(state, b);
}
BENCHMARK(BM_RenderEmptyBoard)->Unit(benchmark::kMillisecond);

// 81 blocks on the board, a tray of 12 more, 12 world texts and an interface of 20 images.
void BM_RenderFullBoard(benchmark::State& state) {
    const fs::path shipped = QUADRILLE_SOURCE_ASSETS;
    const fs::path dir = fs::temp_directory_path() / ("qd-bench-" + std::to_string(::getpid()));
    for (const char* file : {"Sprites/Board/Board99_0.svg", "Fonts/NotoSansCJKsc-Regular.otf"}) {
        fs::create_directories((dir / file).parent_path());
        fs::copy_file(shipped / file, dir / file, fs::copy_options::overwrite_existing);
    }
    std::ofstream(dir / "Sprites/Block.svg") << kBlock;
    {
        Bench b(dir);
        if (!b.platform) return state.SkipWithError("no offscreen window");
        Scene& scene = b.scene();
        auto block = [&](Vec3 pos, float scale, int order) {
            Node* n = scene.CreateNode("Block");
            n->SetLocalPosition(pos);
            n->SetLocalScale({scale, scale, 1});
            auto* s = n->AddComponent<SpriteRenderer>();
            s->sprite.Set("Sprites/Block");
            s->sortingOrder = order;
        };
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) block({(c - 4) * 1.1f, 1.5f + (r - 4) * 1.1f, 0}, 1, 1);
        for (int i = 0; i < 12; ++i) block({-4.0f + (i % 4) * 0.55f + (i / 4) * 3.0f, -6.5f, 0}, 0.5f, 3);
        for (int i = 0; i < 12; ++i) {
            Node* n = scene.CreateNode("Label");
            n->SetLocalPosition({-4.0f + (i % 4) * 2.6f, -8.5f + (i / 4) * 0.6f, 0});
            auto* t = n->AddComponent<Text>();
            t->text = "Level " + std::to_string(i + 1);
            t->fontSize = 40;
            t->color = Color::White();
        }
        Node* canvas = scene.CreateNode("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        for (int i = 0; i < 20; ++i) {
            Node* n = scene.CreateNode("Image", canvas);
            auto* rt = n->AddComponent<RectTransform>();
            rt->sizeDelta = {40, 40};
            rt->anchoredPosition = {-240.0f + i * 25, 440};
            n->AddComponent<Image>()->color = {1, 1, 1, 0.6f};
        }
        RenderFrames(state, b);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_RenderFullBoard)->Unit(benchmark::kMillisecond);

// One cache miss: the board background rasterised at the 500 px the window draws it at.
void BM_RasteriseBoardSvg(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    AssetStore assets(QUADRILLE_SOURCE_ASSETS);
    const SpriteAsset* board = assets.Sprite("Sprites/Board/Board99_0");
    if (!renderer || !board) {
        state.SkipWithError("no renderer or no board picture");
    } else {
        for (auto _ : state) {
            SpriteTextures cache(renderer);
            benchmark::DoNotOptimize(cache.Get(*board, 500, 500));
        }
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_RasteriseBoardSvg)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qd
