// Start-up loading of the map files: 500 level files and 50 shape files read, parsed and stored.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "context/context.h"
#include "data/map_file_mgr.h"

namespace {

namespace fs = std::filesystem;

// A temporary asset folder with `levels` 9x9 level files and `shapes` shape files.
class MapFolder {
public:
    MapFolder(int levels, int shapes) {
        // The random suffix keeps runs at the same time out of each other's folders; the file
        // contents come from the fixed seed below and don't vary.
        root_ = fs::temp_directory_path() / ("qd-bench-maps-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "Data");
        fs::create_directories(root_ / "ShapeData");
        std::mt19937 rng(7);
        for (int id = 1; id <= levels; ++id) {
            std::vector<int> map(81);
            // Cell values fall in 0 to 17.
            for (int& v : map) v = static_cast<int>(rng() % 18);
            nlohmann::json attributes = nlohmann::json::object();
            attributes["4,4"] = {{"value", 9}};
            Write(root_ / "Data" / (std::to_string(id) + ".json"),
                  nlohmann::json{{"levelID", std::to_string(id)},
                                 {"chessBoardSize", 9},
                                 {"map", map},
                                 {"mapAttribute", {{"mapAttribute", attributes}}}});
        }
        for (int id = 1; id <= shapes; ++id) {
            // The sizes cycle through 1 to 3 columns and 1 to 4 rows: id 5 gives 3 columns and 2
            // rows, so a map of 6 ones.
            const int cols = 1 + id % 3, rows = 1 + id % 4;
            Write(root_ / "ShapeData" / (std::to_string(id) + ".json"),
                  nlohmann::json{{"levelID", std::to_string(id)},
                                 {"chessBoardSize", cols},
                                 {"map", std::vector<int>(static_cast<size_t>(rows * cols), 1)},
                                 {"n1", 1.5},
                                 {"n2", 2},
                                 {"n3", 0.5}});
        }
    }
    ~MapFolder() {
        // With an error code, remove_all reports a failed delete without throwing, which would end
        // the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

private:
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    static void Write(const fs::path& file, const nlohmann::json& j) { std::ofstream(file) << j.dump(); }
    fs::path root_;
};

void BM_LoadMapFiles(benchmark::State& state) {
    // Made once, outside the timing, and declared before the loop so that the files outlast each
    // context that reads them.
    const MapFolder folder(500, 50);
    for (auto _ : state) {
        state.PauseTiming();
        // A new context for each iteration means managers it owns start empty, so the load is not
        // answered from the previous round. Building it is kept out of the timing.
        auto ctx = std::make_unique<qd::GameContext>(qd::ContextOptions{.assets = folder.root()});
        state.ResumeTiming();
        const int levels = qd::MapFileMgr<qd::LevelFile>::Instance().LoadAll(qd::MapFileType::Data);
        const int shapes = qd::MapFileMgr<qd::ShapeFile>::Instance().LoadAll(qd::MapFileType::ShapeData);
        // A partial load would look like a faster one, so a wrong count marks the benchmark as
        // failed.
        if (levels != 500 || shapes != 50) state.SkipWithError("not every map file loaded");
        state.PauseTiming();
        // Released by hand while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        ctx.reset();
        state.ResumeTiming();
    }
    // 550 is the 500 levels plus the 50 shapes of one iteration.
    state.SetItemsProcessed(state.iterations() * 550);
}
BENCHMARK(BM_LoadMapFiles)->Unit(benchmark::kMillisecond);

}  // namespace
