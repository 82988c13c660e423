// Local-clock seconds from the system clock and the process's time zone.
#include "data/local_clock.h"

#include "app/game_tool.h"

#include <ctime>

#include <fmt/format.h>

namespace qd {

int64_t LocalClockSeconds(std::chrono::system_clock::time_point t) {
    const std::time_t utc = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&utc, &local);
    // The local date and time read as if they were UTC give the seconds since the local epoch.
    const auto days = std::chrono::sys_days(std::chrono::year(local.tm_year + 1900) /
                                            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)) /
                                            std::chrono::day(static_cast<unsigned>(local.tm_mday)));
    return static_cast<int64_t>(days.time_since_epoch() / std::chrono::seconds(1)) + local.tm_hour * 3600 +
           local.tm_min * 60 + local.tm_sec;
}

int64_t LocalClockSecondsNow() {
    // The game's one clock, so a test that fixes the local time fixes it everywhere.
    return GameTool::GetCurrentTimeUnix();
}

std::string FormatLocalClockSeconds(int64_t seconds) {
    const auto tp = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    const auto days = std::chrono::floor<std::chrono::days>(tp);
    const std::chrono::year_month_day ymd(days);
    const std::chrono::hh_mm_ss hms(tp - days);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

}  // namespace qd
