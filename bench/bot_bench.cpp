// The bot playing the shipped levels headless: the whole frame (scene, tweens, windows,
// board) and the planner, as `--headless --bot` runs them.
#include <benchmark/benchmark.h>

#include <sstream>

#include "context/context.h"
#include "engine/components.h"
#include "game/bot.h"
#include "game/game_loop.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "platform/headless/headless_platform.h"

namespace {

void BM_BotLevels(benchmark::State& state) {
    qd::HeadlessPlatform platform;
    qd::GameContext context({.seed = 1});
    qd::GameLoop loop(context, platform);
    qd::Node* scene = context.engine().Instantiate("Scenes/Main");
    auto* start =
        scene && scene->Find("GameStart") ? scene->Find("GameStart")->GetComponent<qd::GameStart>() : nullptr;
    for (int i = 0; start && i < 600 && !start->Finished() && !start->Failed(); ++i) loop.Frame();
    if (!start || !start->Finished() || !qd::Board::instance()) {
        state.SkipWithError("the start-up did not finish");
        return;
    }
    qd::BotOptions options;
    options.firstLevel = 1;
    options.lastLevel = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(qd::RunBot(loop, options, out, err));
    }
    state.counters["levels/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate);
}
// Every shipped level once, as the speed goal is stated; one pass takes a few seconds.
BENCHMARK(BM_BotLevels)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
