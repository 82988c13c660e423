// The device's local wall clock, as the game's calendar rules read it. Tests fix it to a moment.
//
// "Local-clock seconds" count from 1970-01-01 00:00:00 of the local wall clock (not UTC), so a
// stored value converts back to the same local date on the same device and time zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "context/context.h"

namespace qd {

// A local wall-clock moment: seconds counted on the local calendar, no time zone attached.
using LocalTime = std::chrono::local_seconds;

class LocalClock : public Singleton<LocalClock> {
public:
    // The fixed moment when one is set, else the system clock read in the local time zone.
    LocalTime Now() const;
    // The system clock read in the local time zone.
    static LocalTime SystemNow();
    // The local wall-clock moment of the instant `t` in the process's time zone.
    static LocalTime FromSystem(std::chrono::system_clock::time_point t);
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

// Local-clock seconds of the instant `t` in the process's time zone.
int64_t LocalClockSeconds(std::chrono::system_clock::time_point t);
// The current context's clock (fixed or system) in local-clock seconds; the system clock when no
// context runs.
int64_t LocalClockSecondsNow();
// "YYYY-MM-DD HH:MM:SS" of a local-clock seconds value.
std::string FormatLocalClockSeconds(int64_t seconds);

// Where code that needs "now" asks for it; tests put a fixed value here.
using LocalClockSource = std::function<int64_t()>;

}  // namespace qd
