// Small helpers over cpp-httplib for the services that talk to the network.
#pragma once

#include <optional>
#include <string>

namespace qd {

struct HttpTarget {
    std::string origin;  // scheme://host[:port]
    std::string path;    // "/" when the address has none
};
// Splits an http or https address; nothing for anything else.
std::optional<HttpTarget> ParseHttpUrl(const std::string& url);

struct HttpResult {
    int status = 0;     // 0: no answer
    std::string error;  // empty on an answer
    std::string body;
    double retryAfterSeconds = -1;  // the answer's Retry-After in seconds; -1 when it has none
};
// One request with the given time-out (connect, read and write each), on the calling thread.
HttpResult HttpGet(const std::string& url, double timeoutSeconds);
HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds);

}  // namespace qd
