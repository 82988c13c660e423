// The bot's choice of moves for one tray: a search over the board model of every order of the
// tray's pieces and every position, scoring what the placements collect first (the level won,
// target items, cleared lines and squares) and then how open the board stays (few holes, few
// ragged edges, room for the 3x3 square and the bars of five, bombs cleared before they go off).
//
// The search is deterministic: no randomness, and ties go to the move met first (tray slots in
// order, positions from the bottom row up and each row from the left). It simulates what the
// game does between two placements of a tray (bombs count down, colours step) and the game's
// failure test after each one (no remaining piece fits with its origin on the board).
//
// Small searches are exhaustive; larger ones keep the best `beamWidth` boards after each piece,
// which is what keeps a tray on an open board to about a millisecond.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/random.h"
#include "gameplay/board_model.h"

namespace qd {

// The targets of the level still to collect, by the target they are booked under (ice under
// NormalIce2, colours under the specific colour).
struct LevelGoal {
    std::array<int16_t, kItemTypeCount> remaining{};
    std::array<bool, kItemTypeCount> has{};

    void Set(ItemType target, int count);
    int Remaining(ItemType target) const { return remaining[static_cast<size_t>(target)]; }
    bool Has(ItemType target) const { return has[static_cast<size_t>(target)]; }
    // Every target collected (true for a level without targets, as the game has it).
    bool Reached() const;
    // Books what an outcome collected; true when that completes the level (the game checks each
    // collected item, so a level without targets is won by the first item that leaves).
    bool Book(const Outcome& o);
};

struct TrayPiece {
    int slot = 0;  // the tray slot, 0 to 2
    Piece piece;
};

// A drop: the piece of the tray slot with its origin (its map's bottom-left cell) on (row, col),
// which may lie off the board when that cell is empty.
struct PlannedMove {
    int slot = 0, row = 0, col = 0;
    bool operator==(const PlannedMove&) const = default;
};

struct TrayPlan {
    std::vector<PlannedMove> moves;  // in the order to play them; empty when no piece fits
    bool wins = false;               // the moves complete the level
    bool fails = false;              // the level fails after the last move, whatever is done
    double score = 0;
    int64_t nodes = 0;  // placements simulated
};

class BotPlanner {
public:
    struct Options {
        size_t beamWidth = 16;             // boards kept after each piece in a large search
        int64_t exhaustiveLeaves = 20000;  // searches this small are not pruned
    };

    BotPlanner() = default;
    explicit BotPlanner(Options o) : options_(o) {}

    // The moves for the pieces of the tray (one to three) on this board.
    TrayPlan Plan(const BoardModel& board, std::span<const TrayPiece> tray, const LevelGoal& goal) const;

    // How open a board is (higher is better); public for the tests and tuning. Bits are counted
    // with the processor's instruction where it has one; Portable counts them in plain code, as on
    // a processor without it (the two must agree to the last bit).
    enum class BitCount { Fastest, Portable };
    static double Openness(const BoardModel& board, const LevelGoal& goal, BitCount how = BitCount::Fastest);

private:
    Options options_;
};

// A player model for tuning the levels, beside the search above: a person who looks at one piece
// at a time. Each drop is the best single placement of any piece in the tray, scored as the search
// scores a board (what it collects, the lines and squares it clears, how open the board stays),
// with no thought for the pieces after it; now and then, by a seeded draw, the second best instead,
// as a person misjudges a spot. Ties go to the first met, as in the search.
class CasualPlanner {
public:
    struct Options {
        double secondBest = 0.25;  // chance of taking the second-best drop
    };

    // Every run makes its own, from the run's seed: the draws replay with it, and take nothing
    // from the game's random source.
    explicit CasualPlanner(uint64_t seed) : CasualPlanner(seed, Options{}) {}
    CasualPlanner(uint64_t seed, Options o);

    // The next drop for the tray's pieces on this board; none when no piece fits anywhere.
    std::optional<PlannedMove> Next(const BoardModel& board, std::span<const TrayPiece> tray,
                                    const LevelGoal& goal);

private:
    Options options_;
    Random random_;
};

}  // namespace qd
