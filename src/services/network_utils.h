// The connectivity check: a real GET of the configured address ("connectivity.url") on a worker
// thread, over within its time-out ("connectivity.timeoutSeconds", 10 s), reported on the main
// thread as "s_netstate". Its only use is that event, so without an address, or while "Share
// usage data" is off, nothing is asked of the network; and a check still running when the next
// is due makes that one skip, so checks never pile up behind a slow address. With a window a
// frame never waits on a check; headless, the drain of the frame that started it waits for its
// answer, as the game's clock outruns the wall's there. The quit waits at most a second for a
// check still running and reports it when it finished.
#pragma once

#include <functional>
#include <string>

namespace qd {

struct NetworkUtils {
    // Starts one check (or none, as above); called every 60 s of real time.
    static void ReportNetState();
    // The device's reachability: "notReachable", "wifi", "cellular" or "unknow" (a desktop
    // knows only whether any network interface is up).
    static std::string NetState();
    static std::string GetNetstate() { return NetState(); }
    // Requests the address; `action` gets the outcome on the main thread.
    static void checkInternetConnection(std::function<void(bool)> action);
    // The last state the check wrote ("neterror" when the request failed).
    static std::string mState();
};

}  // namespace qd
