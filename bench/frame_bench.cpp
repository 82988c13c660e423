// One headless frame of a busy scene: 200 active sprites (with colliders) and 50 running tweens.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "context/context.h"
#include "engine/components.h"
#include "game/game_loop.h"
#include "platform/headless/headless_platform.h"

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

}  // namespace
