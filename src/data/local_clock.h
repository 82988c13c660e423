// The game's "local-clock seconds": seconds from 1970-01-01 00:00:00 of the device's local wall
// clock, so a stored value converts back to the same local date on the same device and zone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace qd {

// Local-clock seconds of the instant `t` in the process's time zone.
int64_t LocalClockSeconds(std::chrono::system_clock::time_point t);
int64_t LocalClockSecondsNow();
// "YYYY-MM-DD HH:MM:SS" of a local-clock seconds value.
std::string FormatLocalClockSeconds(int64_t seconds);

// Where code that needs "now" asks for it; tests put a fixed value here.
using LocalClockSource = std::function<int64_t()>;

}  // namespace qd
