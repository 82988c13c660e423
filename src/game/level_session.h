// One running level, from its start to the moment the player leaves it: its clock, its coin and
// time counters (the level's analytics), its pending finish (the pop-up that follows the end),
// and whether the props may be used. The game flow starts, continues, finishes and leaves levels
// only through it; leaving ends the level and cancels what its finish still had pending.
#pragma once

#include <cstdint>

namespace qd {

class LevelSession {
public:
    enum class State { Idle, Running, Finished };

    // A level starts (start, restart, next): counters at 0, the clock from now.
    void Begin(float now);
    // A revival: the level runs again, its clock from now; the counters go on.
    void Resume(float now);
    // The level ended; its pop-up is the scheduler's timer `popUp` (0 for none).
    void Finish(bool success, uint64_t popUp);
    // The pop-up came: nothing is pending any more.
    void PopUpShown() { pendingPopUp_ = 0; }
    // Leaves the level, whatever its state. Returns the pop-up timer to cancel (0 for none), and
    // sets `rewardOwed` when the level was won and its pop-up never came.
    uint64_t Leave(bool& rewardOwed);

    State state() const { return state_; }
    bool Running() const { return state_ == State::Running; }
    // Props help a level being played, never one that ended.
    bool PropsAllowed() const { return state_ == State::Running; }
    uint64_t PendingPopUp() const { return pendingPopUp_; }
    // Whole seconds from the clock's start to `now`, never negative.
    int SecondsSince(float now) const;

    // The counters the level's analytics report.
    int coinsEarned = 0;
    int coinsSpent = 0;
    int secondsUsed = 0;
    float beginTick = 0;

private:
    State state_ = State::Idle;
    bool won_ = false;
    uint64_t pendingPopUp_ = 0;
};

}  // namespace qd
