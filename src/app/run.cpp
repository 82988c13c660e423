#include "app/run.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "context/context.h"
#include "data/player_data_mgr.h"
#include "engine/log.h"
#include "game/bot.h"
#include "game/game_loop.h"
#include "game/game_start.h"
#include "game/script_runner.h"
#include "game/state_dump.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "platform/headless/headless_platform.h"
#ifdef __EMSCRIPTEN__
#include "game/web/browser_page.h"
#endif

namespace qd {
namespace {

// The bot never touches the player's saved progress: without --data-dir it plays on a fresh
// record in a folder of its own, removed when the run ends.
class BotDataFolder {
public:
    BotDataFolder() = default;
    BotDataFolder(const BotDataFolder&) = delete;
    BotDataFolder& operator=(const BotDataFolder&) = delete;
    ~BotDataFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    bool Make() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quadrille-bot-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return false;
        path_ = pattern;
        return true;
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

ContextOptions ContextOptionsFor(const ProgramOptions& options, const Platform& platform,
                                 const std::filesystem::path& botData) {
    ContextOptions context;
    context.assets = AssetFolder(options);
    context.dataDir = !options.dataDir.empty() ? std::filesystem::path(options.dataDir)
                      : !botData.empty()       ? botData
                                               : platform.DefaultDataFolder();
    context.seed = options.seed
                       ? *options.seed
                       : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    context.lang = options.lang;
    return context;
}

// Frames until the start-up has made the board (at most 10 s), counted in `used`; then the
// board's developer tray is set, before any tray is chosen.
bool SetDebugShapes(GameLoop& loop, const std::vector<int>& ids, std::optional<uint64_t> frames,
                    uint64_t& used) {
    for (; !Board::instance() && used < 600 && !loop.quitRequested() && (!frames || used < *frames); ++used)
        loop.Frame();
    Board* board = Board::instance();
    if (!board) return false;
    board->SetDebugTrays(true, ids);
    return true;
}

int PlayBot(GameLoop& loop, GameStart* start, const ProgramOptions& options, uint64_t seed) {
    for (int i = 0; start && i < 600 && !start->Finished() && !start->Failed(); ++i) loop.Frame();
    if (!start || !start->Finished() || !Board::instance()) {
        std::cerr << "--bot: the start-up did not finish\n";
        return 1;
    }
    if (options.debugShapes) Board::instance()->SetDebugTrays(true, *options.debugShapes);
    BotOptions bot;
    bot.firstLevel = options.botLevels ? options.botLevels->first : 1;
    bot.lastLevel = options.botLevels ? options.botLevels->second : LevelMgr::Instance().TotalLevelCount();
    bot.runs = options.botRuns;
    bot.seed = seed;
    bot.revive = options.revive;
    bot.policy = options.policy;
    // Played out; nothing of the bot's record is kept.
    return RunBot(loop, bot, std::cout, std::cerr);
}

int PlayScript(GameLoop& loop, Platform& platform, StateDump& dump, std::istream& script, bool dumpState) {
    ScriptRunner runner(loop, platform, dump, std::cout, std::cerr);
    const int status = runner.WaitForStartScreen() ? runner.Run(script) : ScriptRunner::kScriptError;
    if (dumpState) std::cout << dump.Take().dump() << "\n";
    // A script that ends without pause or quit ends as if the app were killed.
    if (!runner.quitCalled()) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return std::max(status, loop.ExitStatus());
}

}  // namespace

bool OpenScript(const ProgramOptions& options, std::ifstream& file) {
    if (options.script.empty()) return true;
    file.open(options.script);
    if (file) return true;
    std::cerr << "--script: cannot read " << options.script << "\n";
    return false;
}

int RunGame(const ProgramOptions& options, PlatformStack& backend, std::istream& script) {
    BotDataFolder botData;
    if (options.bot && options.dataDir.empty() && !botData.Make()) {
        std::cerr << "--bot: cannot make a data folder\n";
        return 1;
    }
    Platform& platform = backend.platform();
    const ContextOptions contextOptions = ContextOptionsFor(options, platform, botData.path());
    if (contextOptions.assets.empty()) return 1;  // the search has said where it looked
    // What the headless recorder heard; a device that plays for real records nothing.
    HeadlessPlatform* recorder = backend.recorder();
    // On the heap: a browser's page plays on after this frame is unwound (RunInBrowser below).
    auto dumpOwner = std::make_unique<StateDump>(
        recorder ? StateDump::SoundSource([recorder] { return recorder->sound.PlayedClips(); })
                 : StateDump::SoundSource());
    auto contextOwner = std::make_unique<GameContext>(contextOptions);
    options.services.Apply();
    // The bot keeps no record, from the first frame of its start-up on.
    if (options.bot) PlayerDataMgr::Instance().SetKeepOnDisk(false);
    auto loopOwner = std::make_unique<GameLoop>(*contextOwner, platform);
    StateDump& dump = *dumpOwner;
    GameContext& context = *contextOwner;
    GameLoop& loop = *loopOwner;
    // The first scene: the cameras and the start-up, which brings up everything else.
    Node* scene = context.engine().Instantiate("Scenes/Main");
    if (!scene) return 1;
    GameStart* startUp = nullptr;
    if (Node* node = scene->Find("GameStart")) startUp = node->GetComponent<GameStart>();
    backend.WatchStartScreen([startUp] { return startUp && startUp->StartScreenShown(); });

    int status = 0;
    if (options.bot) {
        status = PlayBot(loop, startUp, options, contextOptions.seed);
    } else {
        uint64_t used = 0;  // frames the developer trays waited for the board
        if (options.debugShapes && !SetDebugShapes(loop, *options.debugShapes, options.frames, used)) {
            std::cerr << "--debug-shapes: the start-up made no board\n";
            return 2;
        }
        if (!options.script.empty()) {
            status = PlayScript(loop, platform, dump, script, options.dumpState);
        } else {
#ifdef __EMSCRIPTEN__
            if (!options.frames) {
                // The page runs the frames from here on and keeps the game; this does not come back.
                (void)dumpOwner.release();
                (void)contextOwner.release();
                (void)loopOwner.release();
                RunInBrowser(loop, dump);
            }
#endif
            status =
                loop.Run(options.frames ? std::optional<uint64_t>(*options.frames - used) : std::nullopt);
            if (options.dumpState) std::cout << dump.Take().dump() << "\n";
        }
    }
    if (!options.screenshot.empty() && !platform.SaveScreenshot(options.screenshot)) {
        if (platform.headless()) log::Error("--screenshot needs a window; a headless run draws nothing");
        status = 1;
    }
    return status;
}

}  // namespace qd
