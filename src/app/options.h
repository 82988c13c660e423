// The game's command line: what a run was asked to do, read from argv without side effects, so
// a test can parse an argv and see the options or the refusal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/bot.h"
#include "game/service_flags.h"

namespace qd {

struct ProgramOptions {
    bool headless = false;
    std::optional<uint64_t> frames;  // none: until the app quits
    std::optional<uint64_t> seed;    // none: from the clock
    std::string dataDir;             // empty: the platform's per-user folder (the bot's: a fresh one)
    std::string assets;              // empty: the search of AssetFolder
    std::string lang;                // a language the game knows; empty: the system's
    std::string screenshot;
    std::string script;
    bool dumpState = false;
    bool timing = false;
    std::optional<std::pair<int, int>> window;  // width, height in screen coordinates
    std::string renderer;  // "auto", "software", "accelerated"; empty: QUADRILLE_RENDERER
    std::optional<std::vector<int>> debugShapes;  // shape numbers, three a tray

    bool bot = false;
    std::optional<std::pair<int, int>> botLevels;  // first, last; none: every level
    int botRuns = 1;
    RevivePolicy revive = RevivePolicy::Never;
    BotPolicy policy = BotPolicy::Best;

    ServiceFlags services;  // adverts, analytics, remote configuration, connectivity
};

// The outcome of reading argv: the options, or the status the process ends with at once.
struct ParsedCommandLine {
    std::optional<ProgramOptions> options;
    int status = 0;
    std::string out;                    // for standard output: the help or the version
    std::string err;                    // for standard error: why the command line was refused
    std::vector<std::string> warnings;  // to log before anything else; they stop nothing
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& versionText);

// The folder the game reads its resources from.
std::filesystem::path AssetFolder(const ProgramOptions& options);

}  // namespace qd
