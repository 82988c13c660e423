// The drag preview's kill-set computation (PreCheckKill) and the move-availability check over a
// full tray (PreCheckShapeMatch), on half-full 9x9 and 10x10 boards of the real game.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "context/context.h"
#include "framework/ui/ui_manager.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/board.h"
#include "platform/headless/headless_platform.h"
#include "screens/panel_game_start/panel_game_start.h"

namespace {

namespace fs = std::filesystem;

// The shipped assets with the board layout switched to `size`.
fs::path AssetsFor(int size) {
    const fs::path dir = fs::temp_directory_path() / ("quadrille-bench-board-" + std::to_string(size));
    fs::remove_all(dir);
    fs::copy(QUADRILLE_SOURCE_ASSETS, dir, fs::copy_options::recursive);
    const fs::path grid = dir / "GamePrefabs/Grid_Grid.json";
    nlohmann::json j = nlohmann::json::parse(std::ifstream(grid));
    for (auto& comp : j["components"])
        if (comp.value("type", "") == "Board") comp["boardType"] = size;
    std::ofstream(grid, std::ios::trunc) << j.dump();
    return dir;
}

// The game started headless on level 1, with a tray of the three largest pieces (a 3x3 square and
// the two bars of five) and half of the board's cells filled in a fixed scatter.
class HalfFullBoard {
public:
    explicit HalfFullBoard(int size) : context_({.assets = AssetsFor(size)}), loop_(context_, platform_) {
        qd::Engine& e = context_.engine();
        qd::Node* scene = e.Instantiate("Scenes/Main");
        auto* start = scene->Find("GameStart")->GetComponent<qd::GameStart>();
        for (int i = 0; i < 600 && !start->Finished(); ++i) loop_.Frame();
        board_ = qd::Board::instance();
        if (!board_) throw std::runtime_error("no board");
        board_->SetDebugTrays(true, {11, 8, 9});
        qd::GameManager::Instance().StartLevel(1);
        for (int i = 0; i < 600 && qd::UIManager::Instance().IsWindowShown<qd::Panel_GameStart>(); ++i)
            loop_.Frame();
        qd::Random scatter(42);
        int filled = 0;
        for (int r = 0; r < board_->Rows(); ++r)
            for (int c = 0; c < board_->Cols(); ++c)
                if (board_->Cell(r, c)->isFill) ++filled;
        const int goal = board_->Rows() * board_->Cols() / 2;
        while (filled < goal) {
            const int r = scatter.Range(0, board_->Rows()), c = scatter.Range(0, board_->Cols());
            if (board_->Cell(r, c)->isFill) continue;
            qd::BlockPtr b =
                board_->CreateBlock(r, c, board_->node(), board_->CellPreview(),
                                    qd::GameLayer::lockShapeLayer, static_cast<int>(qd::ItemType::Normal));
            b->SetMapPos(r, c);
            board_->PutBlock(b, false);
            ++filled;
        }
        board_->PreCheckKill();
        board_->PreCheckShapeMatch();
    }
    qd::Board& board() { return *board_; }

private:
    qd::HeadlessPlatform platform_;
    qd::GameContext context_;
    qd::GameLoop loop_;
    qd::Board* board_ = nullptr;
};

void BM_PreCheckKill(benchmark::State& state) {
    HalfFullBoard game(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        game.board().PreCheckKill();
        benchmark::DoNotOptimize(game.board().KillBlocks().data());
    }
}
BENCHMARK(BM_PreCheckKill)->Arg(9)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PreCheckShapeMatch(benchmark::State& state) {
    HalfFullBoard game(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(game.board().PreCheckShapeMatch());
}
BENCHMARK(BM_PreCheckShapeMatch)->Arg(9)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
