// Writes a crash report (the signal and a backtrace) to the data folder when the game dies of a
// fatal signal, then hands the signal to whoever handled it before (a sanitizer, the default).
// The folder keeps the newest kKeptReports reports: older ones go when the reporter starts.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qd {

struct CrashReporter {
    static constexpr const char* kFilePrefix = "crash-";
    static constexpr size_t kKeptReports = 10;
    // Once per process; later calls only move the report's folder (and prune it).
    static void Install(const std::filesystem::path& dataDir, const std::string& appId);
    // Removes all but the newest `keep` reports ("crash-<UTC time>.txt", newest by name) in `dir`.
    static void PruneReports(const std::filesystem::path& dir, size_t keep);
};

}  // namespace qd
