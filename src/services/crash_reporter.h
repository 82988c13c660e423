// Writes a crash report (the signal and a backtrace) to the data folder when the game dies of a
// fatal signal, then hands the signal to whoever handled it before (a sanitizer, the default).
#pragma once

#include <filesystem>
#include <string>

namespace qd {

struct CrashReporter {
    static constexpr const char* kFilePrefix = "crash-";
    // Once per process; later calls only move the report's folder.
    static void Install(const std::filesystem::path& dataDir, const std::string& appId);
};

}  // namespace qd
