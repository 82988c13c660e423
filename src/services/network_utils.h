// The connectivity check: a real GET of the configured address ("connectivity.url") on a worker
// thread, with a time-out ("connectivity.timeoutSeconds", 10 s), reported on the main thread as
// "s_netstate". A frame never waits on it, and the quit waits at most a second for checks still
// running.
#pragma once

#include <functional>
#include <string>

namespace qd {

struct NetworkUtils {
    // Starts one check; called every 60 s of real time.
    static void ReportNetState();
    // The device's reachability: "notReachable", "wifi", "cellular" or "unknow" (a desktop
    // knows only whether any network interface is up).
    static std::string NetState();
    static std::string GetNetstate() { return NetState(); }
    // Requests the address; `action` gets the outcome on the main thread, through the dispatcher.
    static void checkInternetConnection(std::function<void(bool)> action);
    // The last state the check wrote ("neterror" when the request failed).
    static std::string mState();
};

}  // namespace qd
