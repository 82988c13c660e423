// Frame cost of the SDL renderer (offscreen, software, as in CI): the empty board, a board full of
// blocks with texts and an interface, a drag frame of the real game at 1080 x 1920, and the price
// of one SVG rasterisation on a cache miss.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "alloc_counter.h"
#include "context/context.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "game/script_runner.h"
#include "gameplay/board.h"
#include "gameplay/pointer_driver.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_sprites.h"
#include "screens/panel_game_start/panel_game_start.h"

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
        platform = SdlPlatform::Create(SdlOptions{.sound = false, .redrawUnchanged = true});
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

void PushMouse(Uint32 type, Vec2 p) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = static_cast<Sint32>(std::lround(p.x));
        e.motion.y = static_cast<Sint32>(std::lround(p.y));
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(std::lround(p.x));
        e.button.y = static_cast<Sint32>(std::lround(p.y));
    }
    SDL_PushEvent(&e);
}

// The real game in a 1080 x 1920 offscreen window on level 3, half of the board filled, and the
// 3 x 3 square held over the board: each frame the finger moves to the next of a ring of cells,
// so the preview (the cells it would take, the lines it would clear) changes every frame.
void BM_RenderFrameSoftware1080(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    log::SetLevel(spdlog::level::err);
    bench::InstallSdlAllocCounter();
    auto device = SdlPlatform::Create(SdlOptions{.width = 1080, .height = 1920, .sound = false});
    if (!device) return state.SkipWithError("no offscreen window");
    FixedStepPlatform platform(*device);  // unpaced
    GameContext context;                  // the shipped assets, nothing saved
    GameLoop loop(context, platform);
    Node* scene = context.engine().Instantiate("Scenes/Main");
    auto* start = scene ? scene->Find("GameStart")->GetComponent<GameStart>() : nullptr;
    for (int i = 0; start && i < 600 && !start->Finished(); ++i) loop.Frame();
    Board* board = Board::instance();
    if (!board) return state.SkipWithError("the start-up made no board");
    board->SetDebugTrays(true, {11, 8, 9});
    GameManager::Instance().StartLevel(3);  // no guide: every slot may be dragged
    for (int i = 0; i < 600 && UIManager::Instance().IsWindowShown<Panel_GameStart>(); ++i) loop.Frame();
    Random scatter(42);
    int filled = 0;
    for (int r = 0; r < board->Rows(); ++r)
        for (int c = 0; c < board->Cols(); ++c) filled += board->Cell(r, c)->isFill ? 1 : 0;
    while (filled < board->Rows() * board->Cols() / 2) {
        const int r = scatter.Range(0, board->Rows()), c = scatter.Range(0, board->Cols());
        if (board->Cell(r, c)->isFill) continue;
        BlockPtr b = board->CreateBlock(r, c, board->node(), board->CellPreview(), GameLayer::lockShapeLayer,
                                        static_cast<int>(ItemType::Normal));
        b->SetMapPos(r, c);
        board->PutBlock(b, false);
        ++filled;
    }
    for (int i = 0; i < 60; ++i) loop.Frame();  // let the level settle
    Vec2 press;
    Shape* square = PointerDriver::TrayShape(0);
    if (!square || !PointerDriver::PiecePressPoint(0, &press))
        return state.SkipWithError("no piece in slot 0");
    std::vector<Vec2> ring;
    for (int k = 0; k < 12; ++k) {
        const int row = k < 6 ? k : 11 - k, col = k < 6 ? 5 - k : k - 6;
        ring.push_back(PointerDriver::DropPoint(*square, row, col));
    }
    PushMouse(SDL_MOUSEBUTTONDOWN, press);
    loop.Frame();
    size_t step = 0;
    auto frame = [&] {
        PushMouse(SDL_MOUSEMOTION, ring[step++ % ring.size()]);
        loop.Frame();
    };
    for (size_t i = 0; i < 4 * ring.size(); ++i) frame();  // every picture of the ring drawn once
    const uint64_t news = bench::AllocationCount(), sdl = bench::SdlAllocationCount();
    for (auto _ : state) frame();
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - news) / frames;
    state.counters["sdl_allocs_per_frame"] = static_cast<double>(bench::SdlAllocationCount() - sdl) / frames;
    PushMouse(SDL_MOUSEBUTTONUP, ring[step % ring.size()]);
    loop.Frame();
}
BENCHMARK(BM_RenderFrameSoftware1080)->Unit(benchmark::kMillisecond);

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
