// The playing bot: plays levels as a player would, by dragging tray pieces with the pointer
// driver through the real input queue, choosing each drop by a search of the board model. It
// steps the game's frames as fast as the CPU allows; everything the rules wait for (the level
// intro, a magnet pause, the finish's wait before the pop-up) still runs on game time.
//
// Every run starts from the same record (the one the bot found at its start), with the same
// developer trays, and reseeds the game's random source with the run's seed, so a run replays
// exactly from its seed whatever ran before it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/player.h"

namespace qd {

class GameLoop;

// How the bot chooses its drops.
enum class BotPolicy {
    Best,    // the search over every order and position of the tray
    Casual,  // a person's play: one piece at a time, now and then the second-best spot
};

enum class RevivePolicy {
    Never,  // a failure ends the run
    Coins,  // pay the revival price while the record's coins last
};

struct BotRun {
    int level = 0;
    uint64_t seed = 0;
    BotPolicy policy = BotPolicy::Best;
    RevivePolicy revive = RevivePolicy::Never;
    bool win = false;
    int placements = 0;     // drops the board accepted
    int rejectedDrops = 0;  // drops the board sent back to the tray: a fault of the bot
    int rounds = 0;         // trays the level dealt
    int coinsEarned = 0;    // coins the board paid for clearings
    int coinsSpent = 0;     // coins paid for revivals
    int revivals = 0;
    double gameSeconds = 0;  // game time from the level's start to its end

    // One line of JSON (no newline).
    std::string Json() const;
};

struct BotOptions {
    int firstLevel = 1, lastLevel = 1;
    int runs = 1;
    uint64_t seed = 1;  // run i of every level plays with seed + i
    BotPolicy policy = BotPolicy::Best;
    RevivePolicy revive = RevivePolicy::Never;
};

// "3" or "2-5"; none for anything else (or a range that runs backwards).
std::optional<std::pair<int, int>> ParseLevelRange(const std::string& text);
std::optional<RevivePolicy> ParseRevivePolicy(const std::string& text);
std::optional<BotPolicy> ParseBotPolicy(const std::string& text);
const char* BotPolicyName(BotPolicy policy);

class Bot {
public:
    // The game must have finished its start-up (the board exists).
    explicit Bot(GameLoop& loop);

    BotRun Play(int level, uint64_t seed, BotPolicy policy, RevivePolicy revive);

private:
    void Step();
    // Frames until the board takes a drop again, or the level has ended.
    void WaitUntilSettled();
    // Frames until the finish has opened its pop-up (at most a few seconds of game time).
    void WaitForFinishPopUp();
    bool Revive(BotRun& run);

    GameLoop& loop_;
    Player startRecord_;
    // The developer trays as set at the start, dealt again at the start of every run.
    bool debugTrays_ = false;
    std::vector<int> debugShapeIDs_;
};

// Plays every run of the options, one JSON line per run on `out`, then a table of the win rate
// per level on `err`. Returns the process status: 0, 1 when a drop was sent back, 2 for levels
// the game does not have.
int RunBot(GameLoop& loop, const BotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qd
