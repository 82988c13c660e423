// File and process helpers the tests share: writing and reading files, running outside tools
// (md5sum, jq, python3) as oracles, and letting debug lines through while a test captures them.
#pragma once

#include <spdlog/common.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/harness.h"

namespace qd::test {

// Writes `content` to `file`, creating its folders; a failed write fails the calling test.
void WriteFile(const std::filesystem::path& file, std::string_view content);
void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
// The whole file; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file);
std::string ReadText(const std::filesystem::path& file);

// Runs a shell command and returns its standard output; `status` gets its exit status (-1 when
// it did not exit normally). Standard error is dropped: redirect it (2>&1) to read it.
std::string Run(const std::string& command, int* status = nullptr);

// Lets debug lines through the game's logger while alive.
class DebugLogLevel {
public:
    DebugLogLevel();
    ~DebugLogLevel();
    DebugLogLevel(const DebugLogLevel&) = delete;
    DebugLogLevel& operator=(const DebugLogLevel&) = delete;

private:
    spdlog::level::level_enum previous_;
};

}  // namespace qd::test
