// HTTP header values the services read from a server: Retry-After and Content-Length. A
// Retry-After is a wait within 0 to a day; all digits reads as its number; blanks around it change
// nothing; an HTTP-date within the day reads as the C library's strptime and timegm read it, and
// moves with the clock. A Content-Length is a plain decimal count or nothing.
#include <time.h>

#include <algorithm>
#include <cmath>

#include "fuzz_support.h"
#include "services/http_client.h"

namespace {

using namespace qd;

constexpr double kNow = 1782907200;  // 2026-07-01 12:00:00 UTC: a date's year is never near its end

bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; }

std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == s.npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Seconds since the epoch of a date the C library reads whole in `format`; none otherwise.
std::optional<double> LibcDate(const std::string& text, const char* format) {
    std::tm tm{};
    const char* end = strptime(text.c_str(), format, &tm);
    if (!end || *end != '\0') return std::nullopt;
    return static_cast<double>(timegm(&tm));
}

void CheckRetryAfter(std::string_view value) {
    const std::optional<double> wait = ParseRetryAfter(value, kNow);
    FUZZ_CHECK(ParseRetryAfter(" \t" + std::string(value) + "\t ", kNow) == wait);
    if (!wait) return;
    FUZZ_CHECK(*wait >= 0 && *wait <= kMaxRetryAfterSeconds);
    const std::string_view bare = Trimmed(value);
    if (AllDigits(bare)) {
        const std::string_view digits = bare.substr(std::min(bare.find_first_not_of('0'), bare.size()));
        double n = 0;
        for (char c : digits.substr(0, 12)) n = n * 10 + (c - '0');
        FUZZ_CHECK(*wait ==
                   (digits.size() > 12 ? kMaxRetryAfterSeconds : std::min(n, kMaxRetryAfterSeconds)));
        FUZZ_CHECK(ParseRetryAfter(value, kNow + 1e6) == wait, "a delay does not move with the clock");
        return;
    }
    // A date: the same moment, so the wait shrinks as the clock moves on (until it is 0).
    const std::optional<double> later = ParseRetryAfter(value, kNow + 10);
    FUZZ_CHECK(*wait == kMaxRetryAfterSeconds || (later && *later == std::max(0.0, *wait - 10)),
               "a date's wait does not shrink as the clock moves on");
    // Within the day, in any of the three forms (a two-digit year is this century's either way).
    if (*wait > 0 && *wait < kMaxRetryAfterSeconds)
        for (const char* format :
             {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"})
            if (auto date = LibcDate(std::string(bare), format))
                FUZZ_CHECK(*date - kNow == *wait, "%.0f against strptime's %.0f", *wait, *date - kNow);
}

void CheckContentLength(std::string_view value) {
    const std::optional<size_t> n = ParseContentLength(value);
    if (!AllDigits(value)) {
        FUZZ_CHECK(!n);
        return;
    }
    FUZZ_CHECK(n.has_value());
    const std::string_view digits = value.substr(std::min(value.find_first_not_of('0'), value.size()));
    if (digits.size() > 20) {
        FUZZ_CHECK(*n == SIZE_MAX);
        return;
    }
    unsigned __int128 v = 0;
    for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
    FUZZ_CHECK(*n == (v > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(v)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value = fuzz::Text(data, size);
    CheckRetryAfter(value);
    CheckContentLength(value);
    return 0;
}
