// Logging through spdlog. The game logs under the "quadrille" logger; tests can capture its lines.
#pragma once

#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qd::log {

// Creates the game's logger (stderr, colour when a terminal) on first use and returns it.
spdlog::logger& Get();
void SetLevel(spdlog::level::level_enum level);

template <class... Args>
void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Get().debug(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Get().info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Get().warn(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    Get().error(fmt, std::forward<Args>(args)...);
}

// While alive, records every line the game logs at or above `level` (the logger's own level still
// filters first). Not thread-safe against other captures; meant for tests.
class Capture {
public:
    explicit Capture(spdlog::level::level_enum level = spdlog::level::trace);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<std::string> Lines() const;
    // Lines at error level or above.
    std::vector<std::string> Errors() const;
    bool Contains(std::string_view needle) const;

private:
    struct Sink;
    std::shared_ptr<Sink> sink_;
};

}  // namespace qd::log
