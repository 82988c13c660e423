// Small helpers over cpp-httplib for the services that talk to the network. Every request has a
// total deadline, follows no redirect and reads at most a set number of answer bytes: an outside
// address can neither hold a worker, send it elsewhere nor fill the memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

struct HttpTarget {
    std::string origin;  // scheme://host[:port]
    std::string path;    // "/" when the address has none
};
// Splits an http or https address; nothing for anything else.
std::optional<HttpTarget> ParseHttpUrl(const std::string& url);

// The most answer bytes a request reads unless it asks for more; a longer answer is an error.
inline constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The longest wait a Retry-After may ask for.
inline constexpr double kMaxRetryAfterSeconds = 24 * 60 * 60;

struct HttpResult {
    int status = 0;     // 0: no answer (or one refused: too long, too slow)
    std::string error;  // empty on an answer
    std::string body;
    double retryAfterSeconds = -1;  // the answer's Retry-After in seconds from now; -1 when it has none
};
// One request on the calling thread, over within `timeoutSeconds` whatever the server does (a
// name lookup aside: the system's resolver cannot be interrupted). A redirect is returned as the
// answer it is, not followed.
HttpResult HttpGet(const std::string& url, double timeoutSeconds, size_t maxAnswerBytes = kMaxAnswerBytes);
HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds, size_t maxAnswerBytes = kMaxAnswerBytes);

// A Content-Length value: the byte count (SIZE_MAX for one too large for any cap); none when it is
// not a plain decimal count.
std::optional<size_t> ParseContentLength(std::string_view value);

// A Retry-After value (delay-seconds or an HTTP-date in any of its three forms) as seconds after
// `nowEpochSeconds`, within 0 to kMaxRetryAfterSeconds; none when it is neither form.
std::optional<double> ParseRetryAfter(std::string_view value, double nowEpochSeconds);

}  // namespace qd
