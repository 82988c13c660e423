// Quadrille: command line and wiring.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/context.h"
#include "data/localization.h"
#include "engine/log.h"
#include "engine/quit_signal.h"
#include "game/bot.h"
#include "game/game_loop.h"
#include "game/game_start.h"
#include "game/script_runner.h"
#include "game/service_flags.h"
#include "game/state_dump.h"
#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_version.h"
#ifdef __EMSCRIPTEN__
#include "game/web/browser_page.h"
#endif

namespace {

// The languages --lang knows, as a player would name them.
constexpr const char* kLanguages = "en, zh, pt, ru";

// "1,1,5" as shape numbers; none when any part is not a whole number.
std::optional<std::vector<int>> ParseShapeList(const std::string& text) {
    // For "1,1,5" the start moves through 0, 2 and 4, then to 6, past the end. The loop also runs
    // when the start equals the length, so an empty text or a trailing comma yields an empty part
    // and is refused.
    std::vector<int> ids;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        int v = 0;
        auto [p, ec] = std::from_chars(text.data() + at, text.data() + comma, v);
        // from_chars stops at the first character it cannot use and calls that a success, so "5x"
        // is caught only by comparing the end pointer. A number too large for int is reported
        // through ec.
        if (comma == at || ec != std::errc() || p != text.data() + comma) return std::nullopt;
        ids.push_back(v);
        at = comma + 1;
    }
    return ids;
}

// Frames until the start-up has made the board (at most 10 s), counted in `used`; then the
// board's developer tray is set, before any tray is chosen.
bool SetDebugShapes(qd::GameLoop& loop, const std::vector<int>& ids, std::optional<uint64_t> frames,
                    uint64_t& used) {
    // At 1/60 s a frame, 600 frames are the 10 s. A --frames limit ends the wait earlier, so used
    // never exceeds it. If the board is already there, no frame runs and used stays as it was.
    for (; !qd::Board::instance() && used < 600 && !loop.quitRequested() && (!frames || used < *frames);
         ++used)
        loop.Frame();
    qd::Board* board = qd::Board::instance();
    if (!board) return false;
    board->SetDebugTrays(true, ids);
    return true;
}

// "WxH" (also "WXH"), each side within the bounds; none for anything else.
constexpr int kMinWindowSide = 100, kMaxWindowSide = 8192;
// "540x960" is cut at the first x into 540 and 960. In "1x2x3" the second part is "2x3", which
// fails because its number does not reach the end. Empty text gives none, which main takes as the
// option not being given.
std::optional<std::pair<int, int>> ParseWindowSize(std::string_view text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto side = [](std::string_view part) -> std::optional<int> {
        int v = 0;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        if (part.empty() || ec != std::errc() || p != part.data() + part.size()) return std::nullopt;
        if (v < kMinWindowSide || v > kMaxWindowSide) return std::nullopt;
        return v;
    };
    const auto w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

// --timing: prints the monotonic clock (the clock Python's time.monotonic reads) when the first
// frame and the first complete start screen have been presented, one line each on standard output.
// The start screen is complete in the frame the start-up shows it with the board and the saved skin:
// windows show without animation, and that frame draws every text and button of the screen.
class TimedPlatform : public qd::Platform {
public:
    TimedPlatform(qd::Platform& inner, std::function<bool()> startScreenDone)
        : inner_(inner), startScreenDone_(std::move(startScreenDone)) {}
    void PumpEvents(qd::Input& input, qd::AppEvents& app) override { inner_.PumpEvents(input, app); }
    double FrameDelta() override { return inner_.FrameDelta(); }
    qd::ScreenInfo ScreenSize() const override { return inner_.ScreenSize(); }
    void Render(const qd::Scene& scene) override {
        inner_.Render(scene);
        if (!firstFrame_) firstFrame_ = Report("first frame");
        if (!startScreen_ && startScreenDone_()) startScreen_ = Report("start screen");
    }
    bool SaveScreenshot(const std::filesystem::path& file) override { return inner_.SaveScreenshot(file); }
    std::string SystemLanguage() const override { return inner_.SystemLanguage(); }
    bool OpenURL(const std::string& url) override { return inner_.OpenURL(url); }
    std::filesystem::path DefaultDataFolder() const override { return inner_.DefaultDataFolder(); }
    bool headless() const override { return inner_.headless(); }
    void SetTargetFrameRate(int fps) override { inner_.SetTargetFrameRate(fps); }
    qd::AudioOut* audio() override { return inner_.audio(); }

private:
    static bool Report(const char* what) {
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        std::printf("timing: %s %.6f\n", what, now);
        std::fflush(stdout);
        return true;
    }
    qd::Platform& inner_;
    std::function<bool()> startScreenDone_;
    bool firstFrame_ = false, startScreen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quadrille: a block-placement puzzle game"};
    cli.set_version_flag("--version",
                         std::string("quadrille ") + QUADRILLE_VERSION + " (" + qd::SdlVersionText() + ")");
    bool headless = false, dumpState = false, timing = false;
    std::string dataDir, assets, lang, screenshot, script, debugShapes, windowSize;
    std::optional<uint64_t> seed, frames;
    cli.add_flag("--headless", headless, "Run without a window or sound, in fixed 1/60 s frames");
    cli.add_option("--data-dir", dataDir, "Folder for saved data (default: the per-user data folder)");
    cli.add_option("--assets", assets, "Asset folder (default: the installed assets)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--lang", lang,
                   std::string("Interface language (") + kLanguages + "); default: the system's");
    cli.add_option("--seed", seed, "Seed of the random source (default: from the clock)");
    auto* framesOpt = cli.add_option("--frames", frames, "Run this many frames, then quit as the app would")
                          ->check(CLI::Validator(
                              [](std::string& value) {
                                  // Read as unsigned, "-5" would wrap round to a run without end.
                                  return value.starts_with('-')
                                             ? "a frame count may not be negative, not " + value
                                             : std::string();
                              },
                              ""));
    cli.add_option("--screenshot", screenshot,
                   "Write the last frame as a PNG to this file when the game ends");
    cli.add_option("--script", script,
                   "Run this scenario script once the start screen is shown, in fixed 1/60 s frames")
        ->check(CLI::ExistingFile)
        ->excludes(framesOpt);
    cli.add_flag("--dump-state", dumpState, "Print the state dump as one line of JSON at the end of the run");
    cli.add_option("--debug-shapes", debugShapes,
                   "Developer trays: shape numbers, three a tray (e.g. 1,1,5,10,10,10)");
    bool bot = false;
    std::string botLevels, revive = "never";
    int botRuns = 1;
    auto* botOpt =
        cli.add_flag("--bot", bot,
                     "Let the bot play (--levels, --runs, --revive, --seed): one JSON line per run on "
                     "standard output, the win rate per level on standard error")
            ->excludes(framesOpt);
    cli.add_option("--levels", botLevels, "Levels the bot plays: N or A-B (default: every level)")
        ->needs(botOpt);
    cli.add_option("--runs", botRuns, "Runs of each level; run i plays with seed + i (default 1)")
        ->check(CLI::PositiveNumber)
        ->needs(botOpt);
    cli.add_option("--revive", revive,
                   "On a failure the bot gives up (never) or revives while coins last (coins)")
        ->check(CLI::IsMember({"never", "coins"}))
        ->needs(botOpt);
    cli.add_option("--window", windowSize, "Window size WxH in screen coordinates (default: 540x960)")
        ->check(CLI::Validator(
            [](std::string& value) {
                return ParseWindowSize(value)
                           ? std::string()
                           : "a window size is WxH, each from " + std::to_string(kMinWindowSide) + " to " +
                                 std::to_string(kMaxWindowSide) + ", not " + value;
            },
            "WxH"));
    cli.add_flag("--timing", timing,
                 "Print the monotonic clock when the first frame and the complete start screen are shown");
    qd::ServiceFlags serviceFlags;  // adverts, analytics, remote configuration, connectivity
    serviceFlags.Add(cli);
    CLI11_PARSE(cli, argc, argv);
    if (bot && (!headless || !script.empty())) {
        std::cerr << "--bot plays headless only, and without a script\n";
        return 2;
    }
    std::optional<std::pair<int, int>> botRange;
    if (!botLevels.empty()) {
        botRange = qd::ParseLevelRange(botLevels);
        if (!botRange) {
            std::cerr << "--levels: a level number or a range A-B is needed, not \"" << botLevels << "\"\n";
            return 2;
        }
    }
    // Before any backend starts: SIGTERM and SIGINT then take the app's quit path (and save).
    qd::InstallQuitSignalHandlers();

    if (!lang.empty()) {
        const qd::SystemLanguage known = qd::ParseSystemLanguage(lang);
        if (known == qd::SystemLanguage::Unknown || known == qd::SystemLanguage::Other) {
            qd::log::Warn("--lang: there is no language \"{}\"; the languages are {}; using the system's",
                          lang, kLanguages);
            lang.clear();
        }
    }

    std::optional<std::vector<int>> shapeIDs;
    if (!debugShapes.empty()) {
        shapeIDs = ParseShapeList(debugShapes);
        if (!shapeIDs) {
            std::cerr << "--debug-shapes: a comma-separated list of shape numbers is needed, not \""
                      << debugShapes << "\"\n";
            return 2;
        }
    }
    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << "--script: cannot read " << script << "\n";
            return 2;
        }
    }

    std::unique_ptr<qd::Platform> device;
    if (!headless) {
        const bool keepFrames = !screenshot.empty() || !script.empty();
        qd::SdlOptions options{.keepLastFrame = keepFrames};
        if (const auto size = ParseWindowSize(windowSize)) {
            options.width = size->first;
            options.height = size->second;
        }
        device = qd::SdlPlatform::Create(options);
        // Create has said why; a run the user meant to see does not go on unseen.
        if (!device) return 1;
    } else {
        auto headlessDevice = std::make_unique<qd::HeadlessPlatform>();
        // A headless run lays the interface out for that screen too, though nothing is drawn.
        if (const auto size = ParseWindowSize(windowSize))
            headlessDevice->screen = {size->first, size->second};
        device = std::move(headlessDevice);
    }
    // A script's frames are fixed 1/60 s steps on any backend.
    std::unique_ptr<qd::Platform> fixedStep;
    if (!script.empty()) fixedStep = std::make_unique<qd::FixedStepPlatform>(*device);
    qd::GameStart* startUp = nullptr;
    std::unique_ptr<qd::Platform> timed;
    if (timing)
        timed = std::make_unique<TimedPlatform>(
            fixedStep ? *fixedStep : *device, [&startUp] { return startUp && startUp->StartScreenShown(); });
    qd::Platform& platform = timed ? *timed : fixedStep ? *fixedStep : *device;

    // The bot never touches the player's saved progress: without --data-dir it plays on a fresh
    // record in a folder of its own.
    std::filesystem::path botData;
    if (bot && dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quadrille-bot-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::cerr << "--bot: cannot make a data folder\n";
            return 1;
        }
        botData = pattern;
        dataDir = pattern;
    }

    qd::ContextOptions options;
#ifdef __EMSCRIPTEN__
    // The page packs the assets at a fixed place of its file system.
    if (assets.empty()) assets = qd::kBrowserAssetsFolder;
#endif
    options.assets = assets;
    options.dataDir = dataDir.empty() ? platform.DefaultDataFolder() : std::filesystem::path(dataDir);
    options.seed =
        seed ? *seed : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    options.lang = lang;

    // What the headless recorder heard; a device that plays for real records nothing.
    auto* recorder = dynamic_cast<qd::HeadlessPlatform*>(device.get());
    qd::StateDump dump(recorder
                           ? qd::StateDump::SoundSource([recorder] { return recorder->sound.PlayedClips(); })
                           : qd::StateDump::SoundSource());

    int status = 0;
    {
        qd::GameContext context(options);
        serviceFlags.Apply();
        qd::GameLoop loop(context, platform);
        // The first scene: the cameras and the start-up, which brings up everything else.
        qd::Node* scene = context.engine().Instantiate("Scenes/Main");
        if (!scene) return 1;
        if (qd::Node* node = scene->Find("GameStart")) startUp = node->GetComponent<qd::GameStart>();
        uint64_t used = 0;
        if (bot) {
            qd::GameStart* start = startUp;
            for (int i = 0; start && i < 600 && !start->Finished() && !start->Failed(); ++i) loop.Frame();
            if (!start || !start->Finished() || !qd::Board::instance()) {
                std::cerr << "--bot: the start-up did not finish\n";
                status = 1;
            } else if (shapeIDs && !SetDebugShapes(loop, *shapeIDs, frames, used)) {
                status = 2;
            } else {
                qd::BotOptions o;
                o.firstLevel = botRange ? botRange->first : 1;
                o.lastLevel = botRange ? botRange->second : qd::LevelMgr::Instance().TotalLevelCount();
                o.runs = botRuns;
                o.seed = options.seed;
                o.revive = *qd::ParseRevivePolicy(revive);
                status = qd::RunBot(loop, o, std::cout, std::cerr);
            }
        } else if (shapeIDs && !SetDebugShapes(loop, *shapeIDs, frames, used)) {
            std::cerr << "--debug-shapes: the start-up made no board\n";
            return 2;
        }
        if (bot) {
            // Played out; nothing of the bot's record is kept.
        } else if (!script.empty()) {
            qd::ScriptRunner runner(loop, platform, dump, std::cout, std::cerr);
            status = runner.WaitForStartScreen() ? runner.Run(scriptFile) : qd::ScriptRunner::kScriptError;
            if (dumpState) std::cout << dump.Take().dump() << "\n";
            // Only pause and quit save: a script that ends otherwise ends as if the app were killed.
            if (runner.quitCalled()) {
                status = std::max(status, loop.ExitStatus());
            } else {
                std::cout.flush();
                std::cerr.flush();
                std::fflush(nullptr);
                std::_Exit(status);
            }
        } else {
#ifdef __EMSCRIPTEN__
            if (!frames) qd::RunInBrowser(loop, dump);  // does not come back: the page runs the frames
#endif
            status = loop.Run(frames ? std::optional<uint64_t>(*frames - used) : std::nullopt);
            if (dumpState) std::cout << dump.Take().dump() << "\n";
        }
        if (!screenshot.empty() && !platform.SaveScreenshot(screenshot)) {
            if (platform.headless())
                qd::log::Error("--screenshot needs a window; a headless run draws nothing");
            status = 1;
        }
    }
    if (!botData.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(botData, ignored);
    }
    return status;
}
