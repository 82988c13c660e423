// The board model's two forms of the fit test and the kill set (bit masks against loops over the
// cells) on half-full 9x9 and 10x10 boards, and the bot's search for one tray.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/random.h"
#include "gameplay/board_model.h"
#include "gameplay/bot_planner.h"

namespace {

using qd::BoardModel;
using qd::Piece;

// The shipped shapes, by number.
std::vector<Piece> Shapes() {
    std::vector<Piece> out;
    // Numbers must run from 1 without a gap, since the first missing file ends the loop: with no
    // 5.json, shapes 6 and up would not be loaded.
    for (int id = 1;; ++id) {
        const auto path =
            std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "ShapeData" / (std::to_string(id) + ".json");
        if (!std::filesystem::exists(path)) break;
        const nlohmann::json j = nlohmann::json::parse(std::ifstream(path));
        qd::IntGrid g;
        g.cols = j["chessBoardSize"];
        g.cells = j["map"].get<std::vector<int>>();
        // The map is one flat list, so the height follows from its length: 6 cells in 3 columns
        // make 2 rows. This needs a column count above zero.
        g.rows = static_cast<int>(g.cells.size()) / g.cols;
        out.push_back(Piece::FromGrid(g));
    }
    return out;
}

// Half of the cells filled in a fixed scatter, a few of them items.
BoardModel HalfFull(int size, uint64_t seed = 42) {
    BoardModel m = BoardModel::ForLayout(static_cast<qd::BoardType>(size));
    qd::Random scatter(seed);
    int filled = 0;
    // The integer division gives exactly 40 filled cells of 81 on a 9x9 board and 50 of 100 on a
    // 10x10 one.
    while (filled < size * size / 2) {
        // The declarators run left to right, so r is drawn before c and one seed gives the same
        // board on each run.
        const int r = scatter.Range(0, size), c = scatter.Range(0, size);
        // A taken cell is drawn again without counting, so `filled` stays the number of distinct
        // cells laid.
        if (m.Filled(r, c)) continue;
        // Two of the ten values pick an item, so on average 8 of the 40 blocks on a 9x9 board are
        // a star or ice.
        const int kind = scatter.Range(0, 10);
        m.Lay(r, c,
              kind == 0   ? qd::ItemType::Star
              : kind == 1 ? qd::ItemType::NormalIce
                          : qd::ItemType::Normal);
        ++filled;
    }
    return m;
}

// Both forms walk the same pieces and cells of the same seeded board; kBits picks just the method
// called, so a difference in time comes from the fit test itself.
template <bool kBits>
void BM_Fit(benchmark::State& state) {
    const BoardModel m = HalfFull(static_cast<int>(state.range(0)));
    const std::vector<Piece> pieces = Shapes();
    int64_t tests = 0;
    for (auto _ : state) {
        int fits = 0;
        for (const Piece& p : pieces)
            for (int r = 0; r < m.Rows(); ++r)
                for (int c = 0; c < m.Cols(); ++c) fits += kBits ? m.Fits(p, r, c) : m.FitsByCells(p, r, c);
        // Using the sum keeps the compiler from dropping the tests as dead code.
        benchmark::DoNotOptimize(fits);
        // Each cell is tried as an anchor, including those where the piece would hang over the
        // edge: 10 shapes on a 9x9 board would add 810 tests per pass.
        tests += static_cast<int64_t>(pieces.size()) * m.Rows() * m.Cols();
    }
    state.SetItemsProcessed(tests);
}
BENCHMARK(BM_Fit<false>)->Name("BM_ModelFitCells")->Arg(9)->Arg(10);
BENCHMARK(BM_Fit<true>)->Name("BM_ModelFitBits")->Arg(9)->Arg(10);

// Every place a piece fits, as the search asks it: one fit test per cell, or the whole mask at once.
template <bool kMask>
void BM_FitEverywhere(benchmark::State& state) {
    const BoardModel m = HalfFull(static_cast<int>(state.range(0)));
    const std::vector<Piece> pieces = Shapes();
    for (auto _ : state) {
        int places = 0;
        for (const Piece& p : pieces) {
            // kMask is a template constant, so the choice costs nothing at run time, but as a
            // plain `if` both branches must compile in both forms.
            if (kMask) {
                // Counting the set bits of the mask replaces the loop over cells below, which adds
                // up one yes or no per cell.
                places += qd::PopCount(m.FitMask(p));
                continue;
            }
            for (int r = 0; r < m.Rows(); ++r)
                for (int c = 0; c < m.Cols(); ++c) places += m.Fits(p, r, c);
        }
        benchmark::DoNotOptimize(places);
    }
    // An item here is one piece asked about the whole board, not one fit test as in BM_Fit, so the
    // two rates can't be compared directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(BM_FitEverywhere<false>)->Name("BM_ModelFitEverywhereByCell")->Arg(9)->Arg(10);
BENCHMARK(BM_FitEverywhere<true>)->Name("BM_ModelFitEverywhereMask")->Arg(9)->Arg(10);

template <bool kBits>
void BM_Kills(benchmark::State& state) {
    const BoardModel m = HalfFull(static_cast<int>(state.range(0)));
    // Collected before the timed loop, so the fit tests are not measured and the kill set is asked
    // for just where the piece can lie.
    std::vector<std::tuple<Piece, int, int>> spots;
    for (const Piece& p : Shapes())
        for (int r = 0; r < m.Rows(); ++r)
            for (int c = 0; c < m.Cols(); ++c)
                if (m.Fits(p, r, c)) spots.emplace_back(p, r, c);
    for (auto _ : state) {
        int cleared = 0;
        for (const auto& [p, r, c] : spots)
            cleared += (kBits ? m.Kills(p, r, c) : m.KillsByCells(p, r, c)).GoldN();
        benchmark::DoNotOptimize(cleared);
    }
    // An item is one placement, so the rate stays comparable between board sizes that offer
    // different numbers of spots.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(spots.size()));
}
BENCHMARK(BM_Kills<false>)->Name("BM_ModelKillsCells")->Arg(9)->Arg(10);
BENCHMARK(BM_Kills<true>)->Name("BM_ModelKillsBits")->Arg(9)->Arg(10);

// One tray of three shipped shapes (drawn from a fixed seed) per iteration, on half-full boards
// of several scatters, and on the empty board, where every piece fits nearly everywhere.
void BM_PlanTray(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // The second argument picks the board: 0 gives the scattered half-full ones, anything else the
    // empty one.
    const bool empty = state.range(1) != 0;
    const std::vector<Piece> shapes = Shapes();
    std::vector<BoardModel> boards;
    // Seeds 1 to 8 give eight scatters. In the empty case the eight boards are alike, which keeps
    // the indexing below the same for both cases.
    for (uint64_t seed = 1; seed <= 8; ++seed)
        boards.push_back(empty ? BoardModel::ForLayout(static_cast<qd::BoardType>(size))
                               : HalfFull(size, seed));
    qd::Random draw(5);
    // The trays are drawn before timing starts, so the loop measures planning alone.
    std::vector<std::array<qd::TrayPiece, 3>> trays(16);
    for (auto& t : trays)
        for (int i = 0; i < 3; ++i)
            t[static_cast<size_t>(i)] = {
                i, shapes[static_cast<size_t>(draw.Range(0, static_cast<int>(shapes.size())))]};
    qd::LevelGoal goal;
    goal.Set(qd::ItemType::Star, 10);
    goal.Set(qd::ItemType::NormalIce2, 10);
    const qd::BotPlanner planner;
    size_t i = 0;
    int64_t nodes = 0;
    for (auto _ : state) {
        // Since 8 divides 16, a board meets just two trays: board 1 gets trays 1 and 9. The 16
        // pairs then repeat, so a run of fewer than 16 iterations covers part of them.
        const qd::TrayPlan plan = planner.Plan(boards[i % boards.size()], trays[i % trays.size()], goal);
        nodes += plan.nodes;
        benchmark::DoNotOptimize(plan.moves.data());
        ++i;
    }
    // The mean search size per tray helps tell a slower search step from a search that visits more
    // nodes.
    state.counters["nodes/tray"] =
        benchmark::Counter(static_cast<double>(nodes) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PlanTray)->Args({9, 0})->Args({10, 0})->Args({9, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
