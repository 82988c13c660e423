#include "services/crash_reporter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/log.h"

namespace qd {

namespace {
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
struct sigaction previous[sizeof(kSignals) / sizeof(kSignals[0])];
// Filled before any crash: a handler may only use what needs no allocation.
char reportPath[4096];
bool installed = false;

void Write(int fd, const char* text) {
    if (write(fd, text, std::strlen(text)) < 0) return;
}

void OnCrash(int sig, siginfo_t* info, void* context) {
    if (reportPath[0]) {
        // Whatever has the report's name goes first: a link there is never written through.
        unlink(reportPath);
        const int fd = open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            Write(fd, "signal: ");
            Write(fd, sigabbrev_np(sig) ? sigabbrev_np(sig) : "?");
            Write(fd, "\nbacktrace:\n");
            void* frames[64];
            backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
            close(fd);
        }
    }
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        if (kSignals[i] != sig) continue;
        sigaction(sig, &previous[i], nullptr);
        if ((previous[i].sa_flags & SA_SIGINFO) && previous[i].sa_sigaction) {
            previous[i].sa_sigaction(sig, info, context);
            return;
        }
    }
    raise(sig);
}
}  // namespace

void CrashReporter::PruneReports(const std::filesystem::path& dir, size_t keep) {
    std::vector<std::filesystem::path> reports;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(kFilePrefix) && name.ends_with(".txt") &&
            it->symlink_status(ec).type() == std::filesystem::file_type::regular)
            reports.push_back(it->path());
    }
    if (reports.size() <= keep) return;
    // The UTC time in the name sorts as the reports were written.
    std::sort(reports.begin(), reports.end());
    for (size_t i = 0; i + keep < reports.size(); ++i) std::filesystem::remove(reports[i], ec);
}

void CrashReporter::Install(const std::filesystem::path& dataDir, const std::string& appId) {
    if (!dataDir.empty()) {
        // Room for this run's report among the ones kept.
        PruneReports(dataDir, kKeptReports - 1);
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
        const std::string path = (dataDir / (std::string(kFilePrefix) + stamp + ".txt")).string();
        std::snprintf(reportPath, sizeof reportPath, "%s", path.c_str());
    }
    if (installed) return;
    installed = true;
    // glibc's backtrace loads its unwinder on first use; do it now, not inside a crash.
    void* warm[1];
    backtrace(warm, 1);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) {
        struct sigaction sa {};
        sa.sa_sigaction = OnCrash;
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND;
        sigemptyset(&sa.sa_mask);
        sigaction(kSignals[i], &sa, &previous[i]);
    }
    log::Info("crash reporter: on{}", appId.empty() ? "" : " (" + appId + ")");
}

}  // namespace qd
