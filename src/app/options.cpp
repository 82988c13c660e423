#include "app/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string_view>
#include <type_traits>

#include "data/localization.h"
#include "engine/real_chars.h"
#include "platform/install/asset_folder.h"

namespace qd {
namespace {

// The languages --lang knows, as a player would name them.
constexpr const char* kLanguages = "en, zh, pt, ru";

constexpr int kMinWindowSide = 100, kMaxWindowSide = 8192;
// A million runs of every level is weeks of the bot's time; more only overflows its tallies.
constexpr int kMaxBotRuns = 1'000'000;
constexpr double kMaxAdSeconds = 3600;

template <class T>
std::string Show(T value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// A number as a person may type it: blanks round it and one leading '+' are dropped.
std::string_view Bare(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

template <class T>
CLI::ValidationError OutOfRange(const std::string& flag, const std::string& text, T min, T max) {
    return CLI::ValidationError(flag, text + " is not in " + Show(min) + " to " + Show(max));
}

CLI::ConversionError NotANumber(const std::string& flag, const std::string& text, const char* what) {
    return CLI::ConversionError(flag + ": " + what + " is needed, not \"" + text + "\"");
}

// A decimal whole number within [min, max], else the refusal naming the range. Decimal only: a
// leading 0 is not octal, so "010" is ten wherever a seed is written down and typed again.
template <class T>
T WholeNumber(const std::string& flag, const std::string& text, T min, T max) {
    static_assert(std::is_integral_v<T>);
    const std::string_view s = Bare(text);
    const bool negative = s.starts_with('-');
    const std::string_view digits = negative ? s.substr(1) : s;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        throw NotANumber(flag, text, "a whole number");
    using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
    Wide value = 0;
    bool fits = true;
    if (std::is_unsigned_v<T> && negative)
        fits = digits.find_first_not_of('0') == std::string_view::npos;  // "-0" is zero
    else
        fits = std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc();
    if (!fits || value < static_cast<Wide>(min) || value > static_cast<Wide>(max))
        throw OutOfRange(flag, text, min, max);
    return static_cast<T>(value);
}

// A decimal number within [min, max]; not a number (nan) and the infinities are outside every range.
double RealNumber(const std::string& flag, const std::string& text, double min, double max) {
    const std::string_view s = Bare(text);
    double value = 0;
    const auto [end, ec] = RealFromChars(s.data(), s.data() + s.size(), value);
    if (s.empty() || end != s.data() + s.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw NotANumber(flag, text, "a number");
    // Too large or too small for a double: strtod tells which (infinity, or zero for "1e-400").
    if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(s).c_str(), nullptr);
    if (!(value >= min && value <= max)) throw OutOfRange(flag, text, min, max);
    return value;
}

template <class T>
CLI::Option* AddWhole(CLI::App& cli, const std::string& flag, std::optional<T>& target, T min, T max,
                      const std::string& typeName, const std::string& description) {
    return cli
        .add_option_function<std::string>(
            flag,
            [&target, flag, min, max](const std::string& text) {
                target = WholeNumber(flag, text, min, max);
            },
            description)
        ->type_name(typeName);
}

CLI::Option* AddReal(CLI::App& cli, const std::string& flag, std::optional<double>& target, double min,
                     double max, const std::string& description) {
    return cli
        .add_option_function<std::string>(
            flag,
            [&target, flag, min, max](const std::string& text) { target = RealNumber(flag, text, min, max); },
            description)
        ->type_name("FLOAT:" + Show(min) + " to " + Show(max));
}

// "1,1,5" as shape numbers; none when any part is not a whole number.
std::optional<std::vector<int>> ParseShapeList(const std::string& text) {
    std::vector<int> ids;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        int v = 0;
        auto [p, ec] = std::from_chars(text.data() + at, text.data() + comma, v);
        if (comma == at || ec != std::errc() || p != text.data() + comma) return std::nullopt;
        ids.push_back(v);
        at = comma + 1;
    }
    return ids;
}

// "WxH" (also "WXH"), each side within the bounds; none for anything else.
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

// The run's options as the flags give them; the checks that read several flags come after.
void AddFlags(CLI::App& cli, ProgramOptions& o, std::string& debugShapes, std::string& botLevels,
              std::string& revive, std::string& policy, std::optional<int>& botRuns) {
    cli.add_flag("--headless", o.headless, "Run without a window or sound, in fixed 1/60 s frames");
    cli.add_option("--data-dir", o.dataDir, "Folder for saved data (default: the per-user data folder)");
    cli.add_option("--assets", o.assets, "Asset folder (default: the installed assets)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--lang", o.lang,
                   std::string("Interface language (") + kLanguages + "); default: the system's");
    constexpr uint64_t kAny = std::numeric_limits<uint64_t>::max();
    AddWhole<uint64_t>(cli, "--seed", o.seed, 0, kAny, "UINT",
                       "Seed of the random source (default: from the clock)");
    CLI::Option* frames = AddWhole<uint64_t>(cli, "--frames", o.frames, 0, kAny, "UINT",
                                             "Run this many frames, then quit as the app would");
    cli.add_option("--screenshot", o.screenshot,
                   "Write the last frame as a PNG to this file when the game ends");
    cli.add_option("--script", o.script,
                   "Run this scenario script once the start screen is shown, in fixed 1/60 s frames")
        ->check(CLI::ExistingFile)
        ->excludes(frames);
    cli.add_flag("--dump-state", o.dumpState,
                 "Print the state dump as one line of JSON at the end of the run");
    cli.add_option("--debug-shapes", debugShapes,
                   "Developer trays: shape numbers, three a tray (e.g. 1,1,5,10,10,10)");
    CLI::Option* bot =
        cli.add_flag("--bot", o.bot,
                     "Let the bot play (--levels, --runs, --policy, --revive, --seed): one JSON line per "
                     "run on standard output, the win rate per level on standard error")
            ->excludes(frames);
    cli.add_option("--levels", botLevels, "Levels the bot plays: N or A-B (default: every level)")
        ->needs(bot);
    AddWhole<int>(cli, "--runs", botRuns, 1, kMaxBotRuns, "INT:1 to " + Show(kMaxBotRuns),
                  "Runs of each level; run i plays with seed + i (default 1)")
        ->needs(bot);
    cli.add_option("--policy", policy,
                   "The bot searches every order and position of the tray (best) or plays like a "
                   "person, one piece at a time and now and then the second-best spot (casual)")
        ->check(CLI::IsMember({"best", "casual"}))
        ->needs(bot);
    cli.add_option("--revive", revive,
                   "On a failure the bot gives up (never) or revives while coins last (coins)")
        ->check(CLI::IsMember({"never", "coins"}))
        ->needs(bot);
    cli.add_option_function<std::string>(
           "--window",
           [&o](const std::string& value) {
               o.window = ParseWindowSize(value);
               if (!o.window)
                   throw CLI::ValidationError("--window", "a window size is WxH, each from " +
                                                              Show(kMinWindowSide) + " to " +
                                                              Show(kMaxWindowSide) + ", not " + value);
           },
           "Window size WxH in screen coordinates (default: the size it had when the game last ended, "
           "else 540x960)")
        ->type_name("TEXT:WxH");
    cli.add_option("--renderer", o.renderer,
                   "Draw with: auto (a GPU where there is one, else software), software or accelerated "
                   "(default: QUADRILLE_RENDERER, else auto)")
        ->check(CLI::IsMember({"auto", "software", "accelerated"}, CLI::ignore_case));
    cli.add_flag("--timing", o.timing,
                 "Print the monotonic clock when the first frame, the complete start screen and each later "
                 "picture are shown");

    ServiceFlags& s = o.services;
    cli.add_option("--analytics-url", s.analyticsUrl,
                   "Send analytics batches to this address (default: none)");
    cli.add_option("--remote-config-url", s.remoteConfigUrl,
                   "Fetch the remote configuration from this address at start");
    cli.add_option("--connectivity-url", s.connectivityUrl, "Address the connectivity check requests");
    AddReal(cli, "--ad-fill", s.adFill, 0, 1, "Chance that a simulated advert loads, 0 to 1 (default 1)");
    AddReal(cli, "--ad-load-seconds", s.adLoadSeconds, 0, kMaxAdSeconds,
            "Seconds a simulated advert takes to load (default 1)");
    AddReal(cli, "--ad-video-seconds", s.adVideoSeconds, 0, kMaxAdSeconds,
            "Length of the simulated video (default 5)");
}

ParsedCommandLine Refused(int status, std::string err, std::vector<std::string> warnings = {}) {
    ParsedCommandLine r;
    r.status = status;
    r.err = std::move(err);
    r.warnings = std::move(warnings);
    return r;
}

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const std::string& versionText) {
    CLI::App cli{"Quadrille: a block-placement puzzle game"};
    cli.set_version_flag("--version", versionText);
    ProgramOptions o;
    std::string debugShapes, botLevels, revive = "never", policy = "best";
    std::optional<int> botRuns;
    AddFlags(cli, o, debugShapes, botLevels, revive, policy, botRuns);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        ParsedCommandLine r;
        std::ostringstream out, err;
        r.status = cli.exit(e, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    if (o.bot && (!o.headless || !o.script.empty()))
        return Refused(2, "--bot plays headless only, and without a script\n");
    if (!botLevels.empty()) {
        o.botLevels = ParseLevelRange(botLevels);
        if (!o.botLevels)
            return Refused(2,
                           "--levels: a level number or a range A-B is needed, not \"" + botLevels + "\"\n");
    }
    o.botRuns = botRuns.value_or(1);
    std::transform(o.renderer.begin(), o.renderer.end(), o.renderer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    o.revive = *ParseRevivePolicy(revive);
    o.policy = *ParseBotPolicy(policy);

    std::vector<std::string> warnings;
    if (!o.lang.empty()) {
        const SystemLanguage known = ParseSystemLanguage(o.lang);
        if (known == SystemLanguage::Unknown || known == SystemLanguage::Other) {
            warnings.push_back("--lang: there is no language \"" + o.lang + "\"; the languages are " +
                               kLanguages + "; using the system's");
            o.lang.clear();
        }
    }
    if (!debugShapes.empty()) {
        o.debugShapes = ParseShapeList(debugShapes);
        if (!o.debugShapes)
            return Refused(2,
                           "--debug-shapes: a comma-separated list of shape numbers is needed, not \"" +
                               debugShapes + "\"\n",
                           std::move(warnings));
    }
    ParsedCommandLine r;
    r.options = std::move(o);
    r.warnings = std::move(warnings);
    return r;
}

std::filesystem::path AssetFolder(const ProgramOptions& options) { return FindAssetFolder(options.assets); }

}  // namespace qd
