/*
 * Keeps events in memory in the order they were recorded, repeats included; the list grows until
 * Clear empties it.
 */
#include "services/analytics_log.h"

namespace qd {

void AnalyticsLog::Record(std::string name, EventParams params, bool standard) {
    events_.push_back({std::move(name), std::move(params), standard});
}

std::vector<std::string> AnalyticsLog::Names() const {
    std::vector<std::string> out;
    out.reserve(events_.size());
    for (auto& e : events_) out.push_back(e.name);
    return out;
}

}  // namespace qd
