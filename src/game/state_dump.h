// The state dump: what a scenario script reads and checks of a running game, as one JSON object
// (windows, board, bombs, tray, targets, record, round and phase, sounds and events). Where a
// player would press is given in window pixels: a tray piece's centre ("screen") and the point
// at which to let go of the guided piece ("tutorial.drop"), so a test in a real window finds them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.h"

namespace qd {

// Keys keep their order: the dump lists targets in the level's order.
using DumpJson = nlohmann::ordered_json;

// A screen point (drawn pixels) as the window's pixels, the ones the system's pointer positions
// count in, rounded: [x, y]. The two differ on a high-density display.
DumpJson WindowPoint(Vec2 screen);

class StateDump {
public:
    // Every clip that has played so far, in order (the platform's sound recorder).
    using SoundSource = std::function<std::vector<std::string>()>;

    // Without a sound source the dump's "sounds" is null: nothing records them.
    explicit StateDump(SoundSource sounds = nullptr) : sounds_(std::move(sounds)) {}

    // The current context's game now; "sounds" and "events" hold what came since the last Reset.
    // Needs the start-up to have made the board and the window manager; parts that are missing
    // yet are left empty or null.
    DumpJson Take() const;
    // Starts "sounds" and "events" afresh.
    void Reset();
    // Starts `events` afresh (the start-up's own events are not the script's).
    void ForgetEvents();

private:
    SoundSource sounds_;
    size_t soundMark_ = 0;
    size_t eventMark_ = 0;
};

}  // namespace qd
