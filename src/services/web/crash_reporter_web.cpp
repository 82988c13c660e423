// The crash report in the browser: a wasm trap or an abort ends the program with no signal to
// catch, so the page's abort hook writes the report (the reason and the script's stack) to the
// data folder and flushes it to IndexedDB.
#include <emscripten.h>

#include <ctime>

#include "engine/log.h"
#include "services/crash_reporter.h"

// clang-format off
// Once per page; a later call only moves the report's file.
EM_JS(void, quadrille_crash_hook, (const char* file), {
    Module['quadrilleCrashFile'] = UTF8ToString(file);
    if (Module['quadrilleCrashHooked']) return;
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
});
// clang-format on

namespace qd {

void CrashReporter::Install(const std::filesystem::path& dataDir, const std::string& appId) {
    if (dataDir.empty()) return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    quadrille_crash_hook((dataDir / (std::string(kFilePrefix) + stamp + ".txt")).string().c_str());
    log::Info("crash reporter: on{}", appId.empty() ? "" : " (" + appId + ")");
}

}  // namespace qd
