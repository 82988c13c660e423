#include "services/web/fetch_bridge.h"

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <map>
#include <utility>

namespace qd {

// Defined by web/library_quadrille.js.
extern "C" void quadrille_fetch_start(int id, const char* method, const char* url, const char* body,
                                      size_t bodyLength, const char* contentType, double timeoutMs,
                                      double maxBytes, int answerOnly);

namespace {
std::map<int, std::function<void(const HttpResult&)>>& Pending() {
    static std::map<int, std::function<void(const HttpResult&)>> pending;
    return pending;
}
int g_nextId = 1;

// Read as the desktop reads it: seconds or an HTTP date, within a day; -1 for none.
double RetryAfterSeconds(const char* text) {
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return ParseRetryAfter(text ? text : "", now).value_or(-1);
}
}  // namespace

void FetchAsync(const FetchRequest& request, std::function<void(const HttpResult&)> done) {
    const int id = g_nextId++;
    Pending()[id] = std::move(done);
    quadrille_fetch_start(id, request.method.c_str(), request.url.c_str(), request.body.data(),
                          request.body.size(), request.contentType.c_str(),
                          std::max(0.0, request.timeoutSeconds) * 1000.0,
                          static_cast<double>(request.maxBytes), request.answerOnly ? 1 : 0);
}

size_t FetchesInFlight() { return Pending().size(); }

}  // namespace qd

// The page's fetch has ended: `status` 0 with `error` when no answer came.
extern "C" EMSCRIPTEN_KEEPALIVE void quadrille_fetch_done(int id, int status, const char* error,
                                                          const char* body, size_t bodyLength,
                                                          const char* retryAfter) {
    auto& pending = qd::Pending();
    auto it = pending.find(id);
    if (it == pending.end()) return;
    auto done = std::move(it->second);
    pending.erase(it);
    qd::HttpResult r;
    r.status = status;
    r.error = error ? error : "";
    if (body) r.body.assign(body, bodyLength);
    r.retryAfterSeconds = qd::RetryAfterSeconds(retryAfter);
    if (done) done(r);
}
