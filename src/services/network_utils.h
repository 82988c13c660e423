// The connectivity report sent every 60 s of real time.
#pragma once

namespace qd {

struct NetworkUtils {
    // Checks whether the network is reachable and sends the result as an analytics event.
    static void ReportNetState();
};

}  // namespace qd
