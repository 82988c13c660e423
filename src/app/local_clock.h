// The device's local wall clock, as the game's calendar rules read it. Tests fix it to a moment.
#pragma once

#include <chrono>
#include <optional>

#include "app/context.h"

namespace qd {

// A local wall-clock moment: seconds counted on the local calendar, no time zone attached.
using LocalTime = std::chrono::local_seconds;

class LocalClock : public Singleton<LocalClock> {
public:
    // The fixed moment when one is set, else the system clock read in the local time zone.
    LocalTime Now() const;
    // The system clock read in the local time zone.
    static LocalTime SystemNow();
    void SetFixed(LocalTime t) { fixed_ = t; }
    void Advance(std::chrono::seconds s) {
        if (fixed_) *fixed_ += s;
    }
    void ClearFixed() { fixed_.reset(); }

    // A local moment from calendar fields (for tests and tools).
    static LocalTime At(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0);

private:
    std::optional<LocalTime> fixed_;
};

}  // namespace qd
