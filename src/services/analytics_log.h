// Every analytics event the game sends, in order, with its parameters: what tests and the state
// dump read. The outside services receive the same events from the advert manager.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "context/context.h"

namespace qd {

// Parameter values are texts, 32-bit ints or floats; the others exist so that a caller's
// mistake reaches the services' own type check.
using EventValue = std::variant<std::string, int, float, double, int64_t, bool>;
using EventParams = std::vector<std::pair<std::string, EventValue>>;

struct SentEvent {
    std::string name;
    EventParams params;
    bool standard = false;  // a social-SDK-only standard event
};

class AnalyticsLog : public Singleton<AnalyticsLog> {
public:
    void Record(std::string name, EventParams params, bool standard);
    const std::vector<SentEvent>& events() const { return events_; }
    std::vector<std::string> Names() const;
    void Clear() { events_.clear(); }

private:
    std::vector<SentEvent> events_;
};

}  // namespace qd
