/*
 * Turns system instants into seconds on the local calendar, with an optional fixed moment taking
 * precedence over the system clock. FromSystem does the only zone conversion; its result carries
 * no zone, so the formatter must not shift it again.
 */
#include "context/local_clock.h"

#include <ctime>

#include <fmt/format.h>

namespace qd {

LocalTime LocalClock::Now() const { return fixed_ ? *fixed_ : SystemNow(); }

LocalTime LocalClock::SystemNow() { return FromSystem(std::chrono::system_clock::now()); }

LocalTime LocalClock::FromSystem(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const std::time_t utc = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&utc, &local);
    // The local date and time counted as if they were UTC give the seconds since the local epoch.
    const local_days d{year(local.tm_year + 1900) / month(static_cast<unsigned>(local.tm_mon + 1)) /
                       day(static_cast<unsigned>(local.tm_mday))};
    return LocalTime(d) + hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec);
}

LocalTime LocalClock::At(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    const local_days d{
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    // The time of day is simply added to midnight, so hour 24 lands on 00:00 of the next day.
    return LocalTime(d) + hours(hour) + minutes(minute) + seconds(second);
}

int64_t LocalClockSeconds(std::chrono::system_clock::time_point t) {
    return LocalClock::FromSystem(t).time_since_epoch().count();
}

int64_t LocalClockSecondsNow() {
    // The fixed moment lives in the context's clock object, so without a context only the system
    // clock can answer.
    const LocalTime now =
        GameContext::CurrentOrNull() ? LocalClock::Instance().Now() : LocalClock::SystemNow();
    return now.time_since_epoch().count();
}

std::string FormatLocalClockSeconds(int64_t seconds) {
    // The count is already local; reading it as system time merely borrows the calendar arithmetic
    // and applies no second zone shift.
    const auto tp = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    // Flooring keeps the time of day non-negative before 1970: -1 gives 1969-12-31 23:59:59.
    const auto days = std::chrono::floor<std::chrono::days>(tp);
    const std::chrono::year_month_day ymd(days);
    const std::chrono::hh_mm_ss hms(tp - days);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       hms.hours().count(), hms.minutes().count(), hms.seconds().count());
}

}  // namespace qd
