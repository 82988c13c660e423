// A fatal signal leaves a crash report with the signal and a backtrace in the data folder.
#include "services/crash_reporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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

// The reporter keeps the newest reports only, and a link planted under a report's name is
// replaced, never written through.
TEST(CrashReporterDeathTest, KeepsTheNewestReportsAndWritesThroughNoLink) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quadrille-crash-keep-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> old;
    for (int i = 10; i < 25; ++i) {
        old.push_back(std::string(CrashReporter::kFilePrefix) + "200001" + std::to_string(i) + "-000000.txt");
        std::ofstream(dir / old.back()) << "old report";
    }
    std::ofstream(dir / "prefs.json") << "{}";
    const auto victim = dir / "precious.txt";
    std::ofstream(victim) << "precious";
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 3; ++t) {
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&t));
        std::filesystem::create_symlink(victim,
                                        dir / (std::string(CrashReporter::kFilePrefix) + stamp + ".txt"));
    }
    EXPECT_DEATH(
        {
            CrashReporter::Install(dir, "test");
            std::raise(SIGSEGV);
        },
        "");
    std::vector<std::string> reports;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().starts_with(CrashReporter::kFilePrefix) && !entry.is_symlink())
            reports.push_back(entry.path().filename().string());
    std::sort(reports.begin(), reports.end());
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const bool prefsKept = std::filesystem::exists(dir / "prefs.json");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(text, "precious");
    EXPECT_TRUE(prefsKept);
    ASSERT_EQ(reports.size(), CrashReporter::kKeptReports);
    // The nine newest old ones, then this crash's own.
    EXPECT_EQ(std::vector<std::string>(reports.begin(), reports.end() - 1),
              std::vector<std::string>(old.end() - 9, old.end()));
}

}  // namespace
}  // namespace qd
