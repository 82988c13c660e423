#include "app/local_clock.h"

#include <ctime>

namespace qd {

LocalTime LocalClock::Now() const { return fixed_ ? *fixed_ : SystemNow(); }

LocalTime LocalClock::SystemNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // timegm reads the local fields as if they were UTC: seconds on the local calendar.
    return LocalTime(std::chrono::seconds(timegm(&local)));
}

LocalTime LocalClock::At(int year, unsigned month, unsigned day, int hour, int minute, int second) {
    using namespace std::chrono;
    const local_days d{year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    return LocalTime(d) + hours(hour) + minutes(minute) + seconds(second);
}

}  // namespace qd
