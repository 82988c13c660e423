#include "services/http_client.h"

#ifndef __EMSCRIPTEN__  // the browser's requests go through its fetch (web/fetch_bridge.h)
#include <httplib.h>
#endif

#include <chrono>

namespace qd {

std::optional<HttpTarget> ParseHttpUrl(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    const std::string s = url.substr(0, scheme);
    if (s != "http" && s != "https") return std::nullopt;
    const size_t slash = url.find('/', scheme + 3);
    HttpTarget t;
    t.origin = url.substr(0, slash);
    t.path = slash == std::string::npos ? "/" : url.substr(slash);
    if (t.origin.size() <= scheme + 3) return std::nullopt;
    return t;
}

#ifndef __EMSCRIPTEN__
namespace {
template <class Call>
HttpResult Request(const std::string& url, double timeoutSeconds, Call call) {
    HttpResult r;
    const auto target = ParseHttpUrl(url);
    if (!target) {
        r.error = "not an http(s) address: " + url;
        return r;
    }
    httplib::Client client(target->origin);
    const auto timeout = std::chrono::microseconds(static_cast<int64_t>(timeoutSeconds * 1e6));
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    client.set_follow_location(true);
    httplib::Result res = call(client, target->path);
    if (!res) {
        r.error = httplib::to_string(res.error());
        return r;
    }
    r.status = res->status;
    r.body = res->body;
    // Only the seconds form; an HTTP date is taken as no hint.
    const std::string retry = res->get_header_value("Retry-After");
    if (!retry.empty() && retry.find_first_not_of("0123456789") == std::string::npos)
        r.retryAfterSeconds = std::stod(retry);
    return r;
}
}  // namespace

HttpResult HttpGet(const std::string& url, double timeoutSeconds) {
    return Request(url, timeoutSeconds,
                   [](httplib::Client& c, const std::string& path) { return c.Get(path); });
}

HttpResult HttpPost(const std::string& url, const std::string& body, const std::string& contentType,
                    double timeoutSeconds) {
    return Request(url, timeoutSeconds, [&](httplib::Client& c, const std::string& path) {
        return c.Post(path, body, contentType);
    });
}
#endif

}  // namespace qd
