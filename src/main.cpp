// Quadrille: the command line, the backend, the run.
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/platform_choice.h"
#include "app/run.h"
#include "engine/log.h"
#include "engine/quit_signal.h"
#include "platform/sdl/sdl_version.h"

int main(int argc, char** argv) {
    const qd::ParsedCommandLine line = qd::ParseCommandLine(
        argc, argv, std::string("quadrille ") + QUADRILLE_VERSION + " (" + qd::SdlVersionText() + ")");
    for (const std::string& warning : line.warnings) qd::log::Warn("{}", warning);
    std::cout << line.out << std::flush;
    std::cerr << line.err;
    if (!line.options) return line.status;
    const qd::ProgramOptions& options = *line.options;

    // Before any backend starts: SIGTERM and SIGINT then take the app's quit path (and save).
    qd::InstallQuitSignalHandlers();
    std::ifstream script;
    if (!qd::OpenScript(options, script)) return 2;
    std::optional<qd::PlatformStack> backend = qd::ChoosePlatform(options);
    if (!backend) return 1;
    return qd::RunGame(options, *backend, script);
}
