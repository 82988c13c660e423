// Scenario scripts, run by the script runner on a fresh headless game as `--script` runs them
// (see fuzz/script.dict for the commands). A run ends with one of the runner's three statuses and
// a state dump that writes; after the quit the stored record is the one the game holds.
#include <sstream>

#include "fuzz_game.h"
#include "game/script_runner.h"
#include "game/state_dump.h"

namespace {

using namespace qd;

// About a minute of game time; every frame after it is a quit's cheap one.
constexpr uint64_t kFrames = 3600;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ScratchDir dir;
    fuzz::Game game(dir.path(), kFrames);
    fuzz::BudgetPlatform& platform = game.platform();
    StateDump dump([&platform] { return platform.sound.PlayedClips(); });
    std::ostringstream out, err;
    ScriptRunner runner(game.loop(), platform, dump, out, err);
    FUZZ_CHECK(runner.WaitForStartScreen(), "%s", err.str().c_str());
    std::istringstream script{std::string(fuzz::Text(data, size))};
    const int status = runner.Run(script);
    fuzz::CheckPlay();
    FUZZ_CHECK(status == ScriptRunner::kPassed || status == ScriptRunner::kExpectFailed ||
               status == ScriptRunner::kScriptError);
    (void)dump.Take().dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    game.loop().Quit();
    if (game.loop().ExitStatus() == 0) {
        const std::optional<Player> stored = fuzz::StoredRecord(dir.path());
        FUZZ_CHECK(stored && *stored == PlayerDataMgr::Instance().UserData(),
                   "the record saved at the quit is not the one the game holds");
    }
    return 0;
}
