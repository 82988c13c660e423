// Quadrille: command line and wiring.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/context.h"
#include "app/game_loop.h"
#include "engine/log.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_version.h"

int main(int argc, char** argv) {
    CLI::App cli{"Quadrille: a block-placement puzzle game"};
    cli.set_version_flag("--version", std::string("quadrille ") + QUADRILLE_VERSION + " (" + qd::SdlVersionText() + ")");
    bool headless = false;
    std::string dataDir, assets, lang, screenshot;
    std::optional<uint64_t> seed, frames;
    cli.add_flag("--headless", headless, "Run without a window or sound, in fixed 1/60 s frames");
    cli.add_option("--data-dir", dataDir, "Folder for saved data (default: the per-user data folder)");
    cli.add_option("--assets", assets, "Asset folder (default: the installed assets)")->check(CLI::ExistingDirectory);
    cli.add_option("--lang", lang, "Interface language (en, zh, pt, ru); default: the system's");
    cli.add_option("--seed", seed, "Seed of the random source (default: from the clock)");
    cli.add_option("--frames", frames, "Run this many frames, then quit as the app would");
    cli.add_option("--screenshot", screenshot, "Write the last frame as a PNG to this file when the game ends");
    CLI11_PARSE(cli, argc, argv);

    std::unique_ptr<qd::Platform> platform;
    if (!headless) {
        platform = qd::SdlPlatform::Create(qd::SdlOptions{.keepLastFrame = !screenshot.empty()});
        if (!platform) {
            // Without frames to count, a headless run would go on forever unseen.
            if (!frames) {
                qd::log::Error("no window could be opened (is there a display?); use --headless to run without one");
                return 1;
            }
            qd::log::Error("no window could be opened; running headless");
        }
    }
    if (!platform) platform = std::make_unique<qd::HeadlessPlatform>();

    qd::ContextOptions options;
    options.assets = assets;
    options.dataDir = dataDir.empty() ? platform->DefaultDataFolder() : std::filesystem::path(dataDir);
    options.seed = seed ? *seed
                        : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    options.lang = lang;

    int status = 0;
    {
        qd::GameContext context(options);
        qd::GameLoop loop(context, *platform);
        // The first scene: the cameras and the start-up, which brings up everything else.
        if (!context.engine().Instantiate("Scenes/Main")) return 1;
        status = loop.Run(frames);
        if (!screenshot.empty() && !platform->SaveScreenshot(screenshot)) {
            if (platform->headless()) qd::log::Error("--screenshot needs a window; a headless run draws nothing");
            status = 1;
        }
    }
    return status;
}
