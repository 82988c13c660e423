// The browser's HTTP: one request through the page's fetch (web/library_quadrille.js), with the
// rules the desktop's worker keeps: one total deadline for the whole exchange, a cap on the
// answer's size, no redirect followed, and Retry-After read in seconds.
//
// Emscripten's own fetch can neither refuse a redirect nor stop reading at a cap, hence the
// bridge. The page's fetch hides where a redirect leads, so every redirect is refused (the desktop
// follows one to the same host): an answer of 3xx ends the request as an error.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "services/http_client.h"

namespace qd {

struct FetchRequest {
    std::string method = "GET";
    std::string url;
    std::string body;         // POST only
    std::string contentType;  // POST only
    double timeoutSeconds = 10;
    size_t maxBytes = 1 << 20;  // a longer answer ends the request as an error
    // The answer is not read, only whether one came: a cross-origin address without CORS headers
    // still counts (the connectivity check).
    bool answerOnly = false;
};

// Starts the request and returns at once. `done` runs once, on the main thread but outside any
// frame, when the request ended: HttpResult::status 0 with an error text when no answer came
// (network failure, time-out, redirect, cap), else the answer's status and body.
void FetchAsync(const FetchRequest& request, std::function<void(const HttpResult&)> done);

// Requests still running.
size_t FetchesInFlight();

}  // namespace qd
