// The game's one random source. Every draw of the game goes through it, so a seed replays a run.
#pragma once

#include <cstdint>

namespace qd {

// xoshiro256** seeded through splitmix64. The range reductions are our own (not <random>'s
// distributions, whose output differs between standard libraries), so a seed gives the same
// draws on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    uint64_t NextU64();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform real in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform real in [0, 1).
    double Value();

private:
    uint64_t s_[4]{};
    uint64_t seed_ = 0;
};

}  // namespace qd
