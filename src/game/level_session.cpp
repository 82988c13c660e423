#include "game/level_session.h"

namespace qd {

void LevelSession::Begin(float now) {
    state_ = State::Running;
    won_ = false;
    pendingPopUp_ = 0;
    coinsEarned = coinsSpent = secondsUsed = 0;
    beginTick = now;
}

void LevelSession::Resume(float now) {
    state_ = State::Running;
    won_ = false;
    pendingPopUp_ = 0;
    beginTick = now;
}

void LevelSession::Finish(bool success, uint64_t popUp) {
    state_ = State::Finished;
    won_ = success;
    pendingPopUp_ = popUp;
}

uint64_t LevelSession::Leave(bool& rewardOwed) {
    const uint64_t pending = pendingPopUp_;
    rewardOwed = pending != 0 && won_;
    state_ = State::Idle;
    won_ = false;
    pendingPopUp_ = 0;
    return pending;
}

int LevelSession::SecondsSince(float now) const {
    const float elapsed = now - beginTick;
    return elapsed > 0 ? static_cast<int>(elapsed) : 0;
}

}  // namespace qd
