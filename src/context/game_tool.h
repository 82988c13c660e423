// Time helpers on the device's local wall clock, and the support mail link.
//
// "Unix" times in this game are seconds from 1970-01-01 00:00:00 of the *local* wall clock (not
// UTC): a stored value and its conversion back always agree on the same device and time zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context/local_clock.h"

namespace qd {

struct GameTool {
    static int64_t GetCurrentTimeUnix();
    // Whole seconds from the local epoch to target, the fraction cut toward zero.
    static int64_t GetTargetTimeUnix(LocalTime target);
    static LocalTime GetUnixDateTime(int64_t unix);
    // Whole calendar days from dateStart's date to dateEnd's date (times of day dropped);
    // negative when dateEnd lies earlier.
    static int DateDiff(LocalTime dateStart, LocalTime dateEnd);
    // Standard form escaping (letters, digits and "_.-~" kept; space "+"; all else %XX of its
    // UTF-8 bytes), then every "+" written as "%20".
    static std::string MyEscapeURL(std::string_view text);
    // The support mail link: "mailto:<address>?subject=quadrille&body=quadrille%3A".
    static std::string SupportMailLink();
    // Asks the platform to open the support mail link; false when it could not.
    static bool OpenEmail();
};

}  // namespace qd
