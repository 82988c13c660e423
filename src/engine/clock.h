// The game's two clocks. Real time is what the platform reports; game time is real time times
// the time scale (0 pauses it). The loop advances both once per frame, before any update runs.
#pragma once

#include <cstdint>

namespace qd {

enum class TimeDomain { Game, Real };

class Clock {
public:
    // Advances real time by realDelta seconds and game time by realDelta * timeScale.
    void Advance(double realDelta);

    double time() const { return time_; }          // game seconds since start
    double realtime() const { return realtime_; }  // real seconds since start
    double deltaTime() const { return delta_; }    // game seconds of this frame
    double unscaledDeltaTime() const { return realDelta_; }
    double Now(TimeDomain d) const { return d == TimeDomain::Game ? time_ : realtime_; }
    uint64_t frameCount() const { return frames_; }

    double timeScale = 1.0;

private:
    double time_ = 0, realtime_ = 0, delta_ = 0, realDelta_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace qd
