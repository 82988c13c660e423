/*
 * Adds each frame's time to both clocks, counting a negative step or scale as zero.
 */
#include "engine/clock.h"

namespace qd {

void Clock::Advance(double realDelta) {
    if (realDelta < 0) realDelta = 0;
    realDelta_ = realDelta;
    delta_ = realDelta * (timeScale > 0 ? timeScale : 0);
    realtime_ += realDelta_;
    time_ += delta_;
    ++frames_;
}

}  // namespace qd
