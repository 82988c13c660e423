#include "services/http_client.h"

#ifndef __EMSCRIPTEN__  // the browser's requests go through its fetch (web/fetch_bridge.h)
#include <httplib.h>
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <span>
#include <thread>

namespace qd {

std::optional<HttpTarget> ParseHttpUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::string s = url.substr(0, scheme);
    if (s != "http" && s != "https") return std::nullopt;
    // The search starts behind the "://", or it would stop at the scheme's own slashes. With
    // "http" the scheme ends at 4 and the host starts at 7.
    const size_t slash = url.find('/', scheme + 3);
    HttpTarget t;
    t.origin = url.substr(0, slash);
    t.path = slash == std::string::npos ? "/" : url.substr(slash);
    // An origin no longer than the scheme and its "://" has no host, so it is refused.
    if (t.origin.size() <= scheme + 3) return std::nullopt;
    return t;
}

namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::string_view kLongDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                          "Friday", "Saturday", "Sunday"};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDaysIn[month - 1];
}

struct Cursor {
    std::string_view rest;
    bool Lit(std::string_view text) {
        if (!rest.starts_with(text)) return false;
        rest.remove_prefix(text.size());
        return true;
    }
    bool Digits(size_t n, int& out) {
        if (rest.size() < n) return false;
        out = 0;
        for (size_t i = 0; i < n; ++i) {
            if (rest[i] < '0' || rest[i] > '9') return false;
            out = out * 10 + (rest[i] - '0');
        }
        rest.remove_prefix(n);
        return true;
    }
    bool Word(std::span<const std::string_view> words, int& index) {
        for (size_t i = 0; i < words.size(); ++i)
            if (Lit(words[i])) {
                index = static_cast<int>(i);
                return true;
            }
        return false;
    }
};

// An HTTP-date: "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete "Sunday, 06-Nov-94 08:49:37 GMT"
// (a two-digit year more than 50 years ahead is the century before) or the asctime form
// "Sun Nov  6 08:49:37 1994"; seconds since the epoch.
std::optional<int64_t> ParseHttpDate(std::string_view text, int currentYear) {
    Cursor c{text};
    int weekday = 0, day = 0, month = 0, year = 0, h = 0, m = 0, s = 0;
    const auto clock = [&] {
        return c.Digits(2, h) && c.Lit(":") && c.Digits(2, m) && c.Lit(":") && c.Digits(2, s);
    };
    if (c.Word(kLongDays, weekday)) {
        int yy = 0;
        if (!(c.Lit(", ") && c.Digits(2, day) && c.Lit("-") && c.Word(kMonths, month) && c.Lit("-") &&
              c.Digits(2, yy) && c.Lit(" ") && clock() && c.Lit(" GMT")))
            return std::nullopt;
        year = currentYear / 100 * 100 + yy;
        if (year > currentYear + 50) year -= 100;
    } else if (c.Word(kDays, weekday)) {
        if (c.Lit(", ")) {
            if (!(c.Digits(2, day) && c.Lit(" ") && c.Word(kMonths, month) && c.Lit(" ") &&
                  c.Digits(4, year) && c.Lit(" ") && clock() && c.Lit(" GMT")))
                return std::nullopt;
        } else if (!(c.Lit(" ") && c.Word(kMonths, month) && c.Lit(" ") &&
                     (c.Digits(2, day) || (c.Lit(" ") && c.Digits(1, day))) && c.Lit(" ") && clock() &&
                     c.Lit(" ") && c.Digits(4, year))) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    ++month;
    if (!c.rest.empty() || day < 1 || day > DaysInMonth(year, month) || h > 23 || m > 59 || s > 60)
        return std::nullopt;
    return DaysFromCivil(year, month, day) * 86400 + h * 3600 + m * 60 + s;
}
}  // namespace

#ifndef __EMSCRIPTEN__
namespace {

// Ends a request at its deadline from a thread of its own: the client's stop() is the one call
// that may cut into a request in flight. It is repeated until the request returns, since a stop
// that comes before the connection is made has nothing to cut.
class Deadline {
public:
    Deadline(httplib::Client& client, double seconds)
        : thread_([this, &client, seconds] {
              std::unique_lock lock(mutex_);
              if (wake_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done_; })) return;
              expired_ = true;
              while (!done_) {
                  lock.unlock();
                  client.stop();
                  lock.lock();
                  wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return done_; });
              }
          }) {}
    // Call when the request has returned.
    bool Finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
        return expired_;
    }
    ~Deadline() {
        if (thread_.joinable()) Finish();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false, expired_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

std::optional<size_t> ContentLength(const httplib::Response& res) {
    if (!res.has_header("Content-Length")) return std::nullopt;
    return ParseContentLength(res.get_header_value("Content-Length"));
}

double EpochNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

HttpResult Send(const std::string& url, double timeoutSeconds, size_t maxAnswerBytes, httplib::Request req) {
    HttpResult r;
    const auto target = ParseHttpUrl(url);
    if (!target) {
        r.error = "not an http(s) address: " + url;
        return r;
    }
    httplib::Client client(target->origin);
    const auto timeout = std::chrono::microseconds(static_cast<int64_t>(std::max(0.0, timeoutSeconds) * 1e6));
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    // A redirect could send a batch, or the request, to any host: the address is used as it stands.
    client.set_follow_location(false);
    client.set_keep_alive(false);

    req.path = target->path;
    bool tooLarge = false;
    std::string body;
    req.response_handler = [&](const httplib::Response& res) {
        const auto length = ContentLength(res);
        tooLarge = length && *length > maxAnswerBytes;
        return !tooLarge;
    };
    req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
        if (n > maxAnswerBytes - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, n);
        return true;
    };
    Deadline deadline(client, timeoutSeconds);
    httplib::Result res = client.send(req);
    const bool late = deadline.Finish();
    if (tooLarge) {
        r.error = "the answer is longer than " + std::to_string(maxAnswerBytes) + " bytes";
        return r;
    }
    if (late) {
        r.error = "no complete answer within " + std::to_string(timeoutSeconds) + " s";
        return r;
    }
    if (!res) {
        r.error = httplib::to_string(res.error());
        return r;
    }
    r.status = res->status;
    r.body = std::move(body);
    if (res->has_header("Retry-After"))
        r.retryAfterSeconds = ParseRetryAfter(res->get_header_value("Retry-After"), EpochNow()).value_or(-1);
    return r;
}

}  // namespace
#endif

std::optional<size_t> ParseContentLength(std::string_view text) {
    size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    // One too large for size_t is too large for any cap.
    if (ec == std::errc::result_out_of_range) return SIZE_MAX;
    if (ec != std::errc()) return std::nullopt;
    return n;
}

std::optional<double> ParseRetryAfter(std::string_view value, double nowEpochSeconds) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        // delay-seconds, of any length: past seven significant digits it is over the cap anyway.
        const size_t lead = value.find_first_not_of('0');
        const std::string_view digits =
            lead == std::string_view::npos ? std::string_view() : value.substr(lead);
        if (digits.size() > 7) return kMaxRetryAfterSeconds;
        double seconds = 0;
        for (char c : digits) seconds = seconds * 10 + (c - '0');
        return std::min(seconds, kMaxRetryAfterSeconds);
    }
    if (!(nowEpochSeconds > -1e12 && nowEpochSeconds < 1e12)) return std::nullopt;
    const std::time_t now = static_cast<std::time_t>(nowEpochSeconds);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const auto date = ParseHttpDate(value, utc.tm_year + 1900);
    if (!date) return std::nullopt;
    return std::clamp(static_cast<double>(*date) - nowEpochSeconds, 0.0, kMaxRetryAfterSeconds);
}

#ifndef __EMSCRIPTEN__
HttpResult HttpGet(const std::string& url, double timeoutSeconds, size_t maxAnswerBytes) {
    httplib::Request req;
    req.method = "GET";
    return Send(url, timeoutSeconds, maxAnswerBytes, std::move(req));
}

HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds, size_t maxAnswerBytes) {
    httplib::Request req;
    req.method = "POST";
    req.body = body;
    req.set_header("Content-Type", contentType);
    return Send(url, timeoutSeconds, maxAnswerBytes, std::move(req));
}
#endif

}  // namespace qd
