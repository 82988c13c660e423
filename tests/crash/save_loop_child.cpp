// The child of the kill test: loads the player record from a data folder as the game does, then
// saves records first, first + 1, ... as fast as it can until it is killed, printing each number
// once its save has returned. "ready" comes first, once the record is loaded.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "context/context.h"
#include "crash/save_loop.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"

int main(int argc, char** argv) {
    int first = 0;
    const std::string_view number = argc == 3 ? argv[2] : "";
    if (std::from_chars(number.data(), number.data() + number.size(), first).ec != std::errc()) {
        std::fprintf(stderr, "usage: save_loop_child DATA_DIR FIRST\n");
        return 2;
    }
    qd::GameContext context(qd::ContextOptions{.dataDir = argv[1]});
    qd::ExcelConfig::Instance().LoadResource();
    qd::PlayerDataMgr& progress = qd::PlayerDataMgr::Instance();
    progress.Init();
    const qd::Player base = progress.UserData();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = first;; ++n) {
        progress.Replace(qd::test::SaveLoopRecord(base, n));
        if (!progress.Save()) return 3;
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}
