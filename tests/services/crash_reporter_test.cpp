// A fatal signal leaves a crash report with the signal and a backtrace in the data folder.
#include "services/crash_reporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qd {
namespace {

// Installs the crash handler in a child process, raises a fatal signal there and reads the report
// back from a folder named after the parent's process id.
TEST(CrashReporterDeathTest, AFatalSignalWritesItsReportAndStillEndsTheProcess) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quadrille-crash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The statement runs in the child, so this process keeps its own signal handling. The empty
    // pattern accepts any error output.
    EXPECT_DEATH(
        {
            CrashReporter::Install(dir, "test");
            std::raise(SIGABRT);
        },
        "");
    // Stays empty if no file was written, which makes the header check fail.
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ASSERT_EQ(entry.path().filename().string().rfind(CrashReporter::kFilePrefix, 0), 0u);
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        report = text.str();
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(report.rfind("signal: ABRT\nbacktrace:\n", 0), 0u) << report;
    // The header takes 24 characters, so more than 30 means that something follows it.
    EXPECT_GT(report.size(), 30u) << "a backtrace follows";
}

}  // namespace
}  // namespace qd
