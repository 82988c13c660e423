// The crash report in the browser: a wasm trap or an abort ends the program with no signal to
// catch, so the page's abort hook writes the report (the reason and the script's stack) to the
// data folder and flushes it to IndexedDB.
#include <emscripten.h>

#include <ctime>

#include "engine/log.h"
#include "services/crash_reporter.h"

namespace qd {

void CrashReporter::Install(const std::filesystem::path& dataDir, const std::string& appId) {
    if (dataDir.empty()) return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    const std::string path = (dataDir / (std::string(kFilePrefix) + stamp + ".txt")).string();
    // clang-format off
    EM_ASM({
        Module['quadrilleCrashFile'] = UTF8ToString($0);
        if (Module['quadrilleCrashHooked']) return;  // once per page; later calls move the file
        Module['quadrilleCrashHooked'] = true;
        const previous = Module['onAbort'];
        Module['onAbort'] = function(what) {
            try {
                FS.writeFile(Module['quadrilleCrashFile'], 'abort: ' + what + '\nstack:\n' + new Error().stack + '\n');
                FS.syncfs(false, function() {});
            } catch (e) {
            }
            if (previous) previous(what);
        };
    }, path.c_str());
    // clang-format on
    log::Info("crash reporter: on{}", appId.empty() ? "" : " (" + appId + ")");
}

}  // namespace qd
