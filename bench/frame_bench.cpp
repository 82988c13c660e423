// Headless frames: a busy scene of 200 active sprites (with colliders) and 50 running tweens, and
// the logic of a busy level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "alloc_counter.h"
#include "context/context.h"
#include "engine/components.h"
#include "engine/particles.h"
#include "framework/ui/ui_manager.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/pointer_driver.h"
#include "platform/headless/headless_platform.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace {

void BM_HeadlessFrame(benchmark::State& state) {
    const auto assets = std::filesystem::temp_directory_path() / "quadrille-bench-assets";
    // The sprite file is written in full before the context starts on this folder, as the
    // temporary stream closes with its statement.
    std::filesystem::create_directories(assets / "Sprites");
    std::ofstream(assets / "Sprites" / "block.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><rect width="100" height="100"/></svg>)";
    qd::HeadlessPlatform platform;
    qd::GameContext context({.assets = assets});
    qd::GameLoop loop(context, platform);
    qd::Engine& e = context.engine();
    qd::Node* cam = e.scene.CreateNode("Main Camera");
    cam->AddComponent<qd::Camera>();
    qd::Node* board = e.scene.CreateNode("Board");
    std::vector<qd::Node*> sprites;
    for (int i = 0; i < 200; ++i) {
        qd::Node* n = board->AddChild("Block" + std::to_string(i));
        // Lays out 20 rows of 10, one unit apart and centred on the parent: block 37 sits at x = 7
        // - 4.5 = 2.5 and y = 3 - 9.5 = -6.5.
        n->SetLocalPosition({static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 9.5f, 0});
        auto* sr = n->AddComponent<qd::SpriteRenderer>();
        sr->sprite.Set("Sprites/block");
        // Neighbours in a row get different orders, 0 to 3, so the draw list mixes four layers.
        sr->sortingOrder = i % 4;
        n->AddComponent<qd::BoxCollider2D>();
        // The scene owns the nodes; these bare pointers hold because the benchmark destroys none
        // of them.
        sprites.push_back(n);
    }
    // Kept outside the loop so its storage can be reused from frame to frame and its last size can
    // be reported.
    std::vector<qd::DrawItem> draw;
    int frame = 0;
    for (auto _ : state) {
        // Keep 50 tweens running: replace the ones that ended.
        if (e.tweens.Count() < 50)
            for (size_t k = e.tweens.Count(); k < 50; ++k) {
                // Spreads new tweens over the blocks: frame 0 fills k = 0 to 49 on blocks 0 to 49,
                // while on frame 3 with 48 left, blocks 69 and 70 get one.
                qd::Node* n = sprites[(frame * 7 + k) % sprites.size()];
                // The target alternates between 1.0 and 0.9 with the frame number, so scales keep
                // changing over a long run.
                e.tweens.Play(qd::tween::Scale(n, (frame % 2) ? 1.0f : 0.9f, 0.5).SetEase(qd::Ease::OutBack));
            }
        loop.Frame();
        // What a renderer would ask for, and what the board's touch test does.
        e.scene.CollectDrawList(draw);
        // The point is the centre of block 105 (5 - 4.5, 10 - 9.5), so the ray is aimed at a
        // collider and not at empty space.
        benchmark::DoNotOptimize(e.scene.Raycast2D({0.5f, 0.5f}));
        ++frame;
    }
    // Both counters are snapshots taken after the last frame, not averages.
    state.counters["tweens"] = static_cast<double>(e.tweens.Count());
    state.counters["drawItems"] = static_cast<double>(draw.size());
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

// Logic per frame in a busy level: a piece held over a half-full board and moved to a new cell
// every frame (so the preview and its kill set change), while effect particles play and reward
// coins fly. Each iteration is one frame; the waves of effects are started between frames, as
// a clearing starts them once and they then run for seconds.

constexpr int kWaveFrames = 90;  // a new clearing's worth of effects every 1.5 s

void StartWave(const qd::Board& board, int wave) {
    const auto cell = [&](int r, int c) {
        return board.node()->TransformPoint(
            {static_cast<float>(c) * board.Pitch(), static_cast<float>(r) * board.Pitch(), 0});
    };
    const int row = wave % board.Rows();
    for (int k = 0; k < 3; ++k) {
        const qd::Vec3 at = cell(row, (wave + 3 * k) % board.Cols());
        qd::EffFlyMgr::PlayEff(qd::EffFlyMgr::IceEffPoolName, at, 2);
        qd::EffFlyMgr::PlayEff(qd::EffFlyMgr::BoomEffPoolName, at, 2);
        qd::EffFlyMgr::PlayEff(qd::EffFlyMgr::MagnetEffPoolName, at, 2);
    }
    qd::EffFlyMgr::OnMoveToTargetPos(
        qd::EffFlyMgr::CointItemPoolName, 10, cell(row, 0), {0, 8, 0}, [] {}, nullptr);
    // The blocks of the row pulse, as collected targets do.
    for (int c = 0; c < board.Cols(); ++c)
        if (const qd::BlockPtr& b = board.Cell(row, c); b && b->sceneNode()) {
            qd::Sequence pulse(b->sceneNode());
            pulse.Append(qd::tween::Scale(b->sceneNode(), 1.2f, 0.3))
                .Append(qd::tween::Scale(b->sceneNode(), 1.0f, 0.3));
            qd::Engine::Current().tweens.Play(std::move(pulse));
        }
}

size_t LiveParticles(const qd::Scene& scene) {
    size_t n = 0;
    scene.root().Visit(
        [&](qd::Node& node) {
            for (auto& c : node.components())
                if (auto* ps = dynamic_cast<const qd::ParticleSystem*>(c.get())) n += ps->Particles().size();
        },
        false);
    return n;
}

void BM_BusyLevelFrame(benchmark::State& state) {
    qd::HeadlessPlatform platform;
    qd::GameContext context({.seed = 1});
    qd::GameLoop loop(context, platform);
    qd::Engine& e = context.engine();
    qd::Node* scene = e.Instantiate("Scenes/Main");
    auto* start =
        scene && scene->Find("GameStart") ? scene->Find("GameStart")->GetComponent<qd::GameStart>() : nullptr;
    for (int i = 0; start && i < 600 && !start->Finished(); ++i) loop.Frame();
    qd::Board* board = qd::Board::instance();
    if (!board) {
        state.SkipWithError("the start-up did not finish");
        return;
    }
    board->SetDebugTrays(true, {11, 8, 9});
    qd::GameManager::Instance().StartLevel(1);
    for (int i = 0; i < 600 && qd::UIManager::Instance().IsWindowShown<qd::Panel_GameStart>(); ++i)
        loop.Frame();
    // Half the cells filled in a fixed scatter, leaving the piece room to move over.
    qd::Random scatter(42);
    for (int placed = 0; placed < board->Rows() * board->Cols() / 2;) {
        const int r = scatter.Range(0, board->Rows()), c = scatter.Range(0, board->Cols());
        if (board->Cell(r, c)->isFill) continue;
        qd::BlockPtr b =
            board->CreateBlock(r, c, board->node(), board->CellPreview(), qd::GameLayer::lockShapeLayer,
                               static_cast<int>(qd::ItemType::Normal));
        b->SetMapPos(r, c);
        board->PutBlock(b, false);
        ++placed;
    }
    qd::Shape* piece = qd::PointerDriver::TrayShape(0);
    qd::Vec2 press;
    if (!piece || !qd::PointerDriver::PiecePressPoint(0, &press)) {
        state.SkipWithError("no piece in the tray");
        return;
    }
    std::vector<qd::Vec2> cells;
    for (int r = 0; r < board->Rows(); ++r)
        for (int c = 0; c < board->Cols(); ++c) cells.push_back(qd::PointerDriver::DropPoint(*piece, r, c));
    e.input.PushDown(press);
    loop.Frame();
    // A first wave and a second of dragging fill the pools and caches before anything is measured.
    StartWave(*board, 0);
    for (int i = 0; i < 60; ++i) {
        e.input.PushMove(cells[static_cast<size_t>(i) % cells.size()]);
        loop.Frame();
    }

    std::vector<double> micros;
    micros.reserve(static_cast<size_t>(state.max_iterations));
    uint64_t allocs = 0;
    double tweens = 0, particles = 0;
    size_t frame = 0;
    for (auto _ : state) {
        if (frame % kWaveFrames == 0) StartWave(*board, static_cast<int>(frame / kWaveFrames) + 1);
        // Every seventh cell, so consecutive frames land far apart on the board.
        e.input.PushMove(cells[(frame * 7) % cells.size()]);
        const uint64_t allocsBefore = qd::bench::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        loop.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        allocs += qd::bench::AllocationCount() - allocsBefore;
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us / 1e6);
        tweens += static_cast<double>(e.tweens.Count());
        particles += static_cast<double>(LiveParticles(e.scene));
        ++frame;
    }
    if (board->PiecesLeft() != 3) state.SkipWithError("the piece was dropped during the measurement");
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    const double frames = static_cast<double>(std::max<size_t>(frame, 1));
    state.counters["tweens"] = tweens / frames;
    state.counters["particles"] = particles / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / frames;
}
BENCHMARK(BM_BusyLevelFrame)->UseManualTime()->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
