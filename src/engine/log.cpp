#include "engine/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dup_filter_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>

namespace qd::log {

spdlog::logger& Get() {
    static std::shared_ptr<spdlog::logger> logger = [] {
        // A line said again and again in a row, each within five seconds of the last (a failed
        // level per bot run), is written once; the next different line first says "Skipped N
        // duplicate messages" (a run of repeats at the very end goes uncounted).
        auto dedup = std::make_shared<spdlog::sinks::dup_filter_sink_mt>(std::chrono::seconds(5));
        dedup->add_sink(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
        auto l = std::make_shared<spdlog::logger>("quadrille", dedup);
        spdlog::register_logger(l);
        l->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        l->set_level(spdlog::level::info);
        return l;
    }();
    return *logger;
}

void SetLevel(spdlog::level::level_enum level) { Get().set_level(level); }

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::pair<spdlog::level::level_enum, std::string>> lines;
    // Guards lines between logging and the Capture queries, which do not take the base sink's own
    // mutex.
    mutable std::mutex read;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::lock_guard lock(read);
        // The payload is only a view valid during this call, so the text is copied.
        lines.emplace_back(msg.level, std::string(msg.payload.begin(), msg.payload.end()));
    }
    void flush_() override {}
};

Capture::Capture(spdlog::level::level_enum level) : sink_(std::make_shared<Sink>()) {
    sink_->set_level(level);
    Get().sinks().push_back(sink_);
}

Capture::~Capture() {
    auto& sinks = Get().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<std::string> Capture::Lines() const {
    std::lock_guard lock(sink_->read);
    std::vector<std::string> out;
    for (auto& [lvl, text] : sink_->lines) out.push_back(text);
    return out;
}

std::vector<std::string> Capture::Errors() const {
    std::lock_guard lock(sink_->read);
    std::vector<std::string> out;
    for (auto& [lvl, text] : sink_->lines)
        if (lvl >= spdlog::level::err) out.push_back(text);
    return out;
}

bool Capture::Contains(std::string_view needle) const {
    for (auto& line : Lines())
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace qd::log
