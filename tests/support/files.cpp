/*
 * Text and bytes go through one truncating binary write and come back through one binary read, so
 * content survives unchanged both ways. Shell commands are handed to RunProcess, and the log level
 * is held by an object that puts the old one back.
 */
#include "support/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/log.h"
#include "support/process.h"

namespace qd::test {

void WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.good()) ADD_FAILURE() << "could not write " << file;
}

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    WriteFile(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::filesystem::path& file) {
    auto b = ReadBytes(file);
    return std::string(b.begin(), b.end());
}

std::string Run(const std::string& command, int* status) {
    ProcessResult r = RunProcess(command);
    if (status) *status = r.status;
    // The explicit move is needed because a member of a local is not moved on return by itself.
    return std::move(r.out);
}

// The old level is saved before the body changes it, so nested objects unwind correctly.
DebugLogLevel::DebugLogLevel() : previous_(log::Get().level()) { log::SetLevel(spdlog::level::debug); }
DebugLogLevel::~DebugLogLevel() { log::SetLevel(previous_); }

}  // namespace qd::test
