// The command line as main reads it: every number flag refuses what lies outside its range, naming
// the range, rather than clamping or wrapping it. The argv tables below double as seed inputs for
// a fuzzer of the command line.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// CLI11's exit statuses: a value that is no number, one out of range, a flag given twice or bare.
constexpr int kNotANumber = 104, kOutOfRange = 105, kArgumentCount = 114;

qd::ParsedCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quadrille");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return qd::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), "quadrille 9.9 (test)");
}

std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + ("'" + a + "'");
    return text;
}

struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* message;  // a fragment of what is printed on standard error
};

// clang-format off
const Refusal kRefusals[] = {
    // --frames: a count that wraps would run for ever.
    {{"--frames", "18446744073709551616"}, kOutOfRange, "--frames: 18446744073709551616 is not in 0 to 18446744073709551615\n"},
    {{"--frames", "99999999999999999999999999"}, kOutOfRange, "--frames: 99999999999999999999999999 is not in 0 to 18446744073709551615"},
    {{"--frames", "-5"}, kOutOfRange, "--frames: -5 is not in 0 to 18446744073709551615"},
    {{"--frames", "-18446744073709551617"}, kOutOfRange, "--frames: -18446744073709551617 is not in 0 to"},
    {{"--frames", "many"}, kNotANumber, "--frames: a whole number is needed, not \"many\""},
    {{"--frames", "0x10"}, kNotANumber, "--frames: a whole number is needed, not \"0x10\""},
    {{"--frames", "1.5"}, kNotANumber, "--frames: a whole number is needed, not \"1.5\""},
    {{"--frames", "1e3"}, kNotANumber, "--frames: a whole number is needed"},
    {{"--frames", "+-3"}, kNotANumber, "--frames: a whole number is needed"},
    {{"--frames", "- 3"}, kNotANumber, "--frames: a whole number is needed"},
    {{"--frames="}, kArgumentCount, "--frames: 1 required UINT missing"},
    {{"--frames", "1", "--frames", "2"}, kArgumentCount, "--frames: At Most 1 required but received 2"},
    // --seed: neither -1 nor 2^64 may become 2^64-1.
    {{"--seed", "-1"}, kOutOfRange, "--seed: -1 is not in 0 to 18446744073709551615"},
    {{"--seed", "18446744073709551616"}, kOutOfRange, "--seed: 18446744073709551616 is not in 0 to 18446744073709551615"},
    {{"--seed", "seven"}, kNotANumber, "--seed: a whole number is needed, not \"seven\""},
    // --runs: the old message gave a range of 0 to 1.797e308.
    {{"--bot", "--headless", "--runs", "0"}, kOutOfRange, "--runs: 0 is not in 1 to 1000000\n"},
    {{"--bot", "--headless", "--runs", "-3"}, kOutOfRange, "--runs: -3 is not in 1 to 1000000"},
    {{"--bot", "--headless", "--runs", "1000001"}, kOutOfRange, "--runs: 1000001 is not in 1 to 1000000"},
    {{"--bot", "--headless", "--runs", "99999999999"}, kOutOfRange, "--runs: 99999999999 is not in 1 to 1000000"},
    {{"--bot", "--headless", "--runs", "2.5"}, kNotANumber, "--runs: a whole number is needed, not \"2.5\""},
    // The simulated adverts: not a number (nan) is in no range; a nan video granted its reward at once.
    {{"--ad-fill", "nan"}, kOutOfRange, "--ad-fill: nan is not in 0 to 1\n"},
    {{"--ad-fill", "-nan"}, kOutOfRange, "--ad-fill: -nan is not in 0 to 1"},
    {{"--ad-fill", "NaN"}, kOutOfRange, "--ad-fill: NaN is not in 0 to 1"},
    {{"--ad-fill", "inf"}, kOutOfRange, "--ad-fill: inf is not in 0 to 1"},
    {{"--ad-fill", "1.0000001"}, kOutOfRange, "--ad-fill: 1.0000001 is not in 0 to 1"},
    {{"--ad-fill", "-0.1"}, kOutOfRange, "--ad-fill: -0.1 is not in 0 to 1"},
    {{"--ad-fill", "1e400"}, kOutOfRange, "--ad-fill: 1e400 is not in 0 to 1"},
    {{"--ad-fill", "x"}, kNotANumber, "--ad-fill: a number is needed, not \"x\""},
    {{"--ad-fill", "0.5x"}, kNotANumber, "--ad-fill: a number is needed, not \"0.5x\""},
    {{"--ad-fill", "0x0.8p0"}, kNotANumber, "--ad-fill: a number is needed"},
    {{"--ad-fill", ""}, kNotANumber, "--ad-fill: a number is needed, not \"\""},
    {{"--ad-load-seconds", "nan"}, kOutOfRange, "--ad-load-seconds: nan is not in 0 to 3600"},
    {{"--ad-load-seconds", "-1"}, kOutOfRange, "--ad-load-seconds: -1 is not in 0 to 3600"},
    {{"--ad-load-seconds", "3600.5"}, kOutOfRange, "--ad-load-seconds: 3600.5 is not in 0 to 3600"},
    {{"--ad-video-seconds", "nan"}, kOutOfRange, "--ad-video-seconds: nan is not in 0 to 3600"},
    {{"--ad-video-seconds", "infinity"}, kOutOfRange, "--ad-video-seconds: infinity is not in 0 to 3600"},
    {{"--ad-video-seconds", "1e308"}, kOutOfRange, "--ad-video-seconds: 1e308 is not in 0 to 3600"},
    {{"--ad-video-seconds", "-1e-300"}, kOutOfRange, "--ad-video-seconds: -1e-300 is not in 0 to 3600"},
    // The window's sides.
    {{"--window", "99x960"}, kOutOfRange, "--window: a window size is WxH, each from 100 to 8192, not 99x960"},
    {{"--window", "540x8193"}, kOutOfRange, "--window: a window size is WxH, each from 100 to 8192, not 540x8193"},
    {{"--window", "4294967396x960"}, kOutOfRange, "--window: a window size is WxH, each from 100 to 8192"},
    {{"--window", "-540x960"}, kOutOfRange, "--window: a window size is WxH, each from 100 to 8192"},
    {{"--window", "540x"}, kOutOfRange, "--window: a window size is WxH, each from 100 to 8192, not 540x"},
    // Lists and ranges of numbers; the levels the game has are known once it has started.
    {{"--bot", "--headless", "--levels", "0"}, 2, "--levels: a level number or a range A-B is needed, not \"0\""},
    {{"--bot", "--headless", "--levels", "5-3"}, 2, "--levels: a level number or a range A-B is needed, not \"5-3\""},
    {{"--bot", "--headless", "--levels", "1-99999999999"}, 2, "--levels: a level number or a range A-B is needed"},
    {{"--bot", "--headless", "--levels", "-1"}, 2, "--levels: a level number or a range A-B is needed"},
    {{"--debug-shapes", "1,,2"}, 2, "--debug-shapes: a comma-separated list of shape numbers is needed, not \"1,,2\""},
    {{"--debug-shapes", "1,99999999999"}, 2, "--debug-shapes: a comma-separated list of shape numbers is needed"},
    {{"--debug-shapes", "1,2,"}, 2, "--debug-shapes: a comma-separated list of shape numbers is needed"},
    // Flags that need each other.
    {{"--bot"}, 2, "--bot plays headless only, and without a script"},
    {{"--runs", "2"}, 107, "--runs requires --bot"},
    {{"--bot", "--headless", "--revive", "sometimes"}, kOutOfRange, "--revive: sometimes not in {never,coins}"},
    {{"--nonsense"}, 109, "The following argument was not expected: --nonsense"},
    {{"--renderer", "gpu"}, kOutOfRange, "--renderer: gpu not in {auto,software,accelerated}"},
};
// clang-format on

TEST(CommandLine, RefusesEveryBadNumberNamingItsRange) {
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(Joined(c.args));
        const qd::ParsedCommandLine r = Parse(c.args);
        EXPECT_FALSE(r.options.has_value());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

TEST(CommandLine, TakesEveryNumberInItsRangeAsWritten) {
    struct Accepted {
        std::vector<std::string> args;
        bool (*holds)(const qd::ProgramOptions&);
    };
    // clang-format off
    const Accepted cases[] = {
        {{"--seed", "18446744073709551615"}, [](const qd::ProgramOptions& o) { return o.seed == kMax; }},
        {{"--seed", "0"}, [](const qd::ProgramOptions& o) { return o.seed == 0u; }},
        {{"--seed", "-0"}, [](const qd::ProgramOptions& o) { return o.seed == 0u; }},
        // Decimal only: a seed written down as 010 replays as ten, not as octal eight.
        {{"--seed", "010"}, [](const qd::ProgramOptions& o) { return o.seed == 10u; }},
        {{"--frames", "0"}, [](const qd::ProgramOptions& o) { return o.frames == 0u; }},
        {{"--frames", " 7"}, [](const qd::ProgramOptions& o) { return o.frames == 7u; }},
        {{"--frames=+7"}, [](const qd::ProgramOptions& o) { return o.frames == 7u; }},
        {{"--frames", "18446744073709551615"}, [](const qd::ProgramOptions& o) { return o.frames == kMax; }},
        {{}, [](const qd::ProgramOptions& o) { return !o.frames && !o.seed && o.botRuns == 1 && !o.window; }},
        {{"--bot", "--headless", "--runs", "1000000"}, [](const qd::ProgramOptions& o) { return o.botRuns == 1000000; }},
        {{"--bot", "--headless", "--runs", "1", "--levels", "3-5", "--revive", "coins"},
         [](const qd::ProgramOptions& o) {
             return o.botRuns == 1 && o.botLevels == std::pair(3, 5) && o.revive == qd::RevivePolicy::Coins;
         }},
        {{"--ad-fill", "0"}, [](const qd::ProgramOptions& o) { return o.services.adFill == 0.0; }},
        {{"--ad-fill", "1"}, [](const qd::ProgramOptions& o) { return o.services.adFill == 1.0; }},
        {{"--ad-fill", "+0.25"}, [](const qd::ProgramOptions& o) { return o.services.adFill == 0.25; }},
        // Too small for a double is zero, which is in range.
        {{"--ad-fill", "1e-400"}, [](const qd::ProgramOptions& o) { return o.services.adFill == 0.0; }},
        {{"--ad-load-seconds", "3600"}, [](const qd::ProgramOptions& o) { return o.services.adLoadSeconds == 3600.0; }},
        {{"--ad-video-seconds", "2.5e1"}, [](const qd::ProgramOptions& o) { return o.services.adVideoSeconds == 25.0; }},
        {{"--window", "100X8192"}, [](const qd::ProgramOptions& o) { return o.window == std::pair(100, 8192); }},
        {{"--renderer", "Software"}, [](const qd::ProgramOptions& o) { return o.renderer == "software"; }},
        {{"--debug-shapes", "1,1,5,-2"},
         [](const qd::ProgramOptions& o) { return o.debugShapes == std::vector<int>{1, 1, 5, -2}; }},
    };
    // clang-format on
    for (const Accepted& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const qd::ParsedCommandLine r = Parse(c.args);
        ASSERT_TRUE(r.options.has_value()) << r.err;
        EXPECT_TRUE(c.holds(*r.options));
        EXPECT_EQ(r.err, "");
    }
}

TEST(CommandLine, HelpAndVersionEndTheRunOnStandardOutput) {
    const auto help = Parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.status, 0);
    for (const char* line : {"--frames UINT", "--runs INT:1 to 1000000", "--ad-fill FLOAT:0 to 1",
                             "--ad-video-seconds FLOAT:0 to 3600", "--window TEXT:WxH"})
        EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
    const auto version = Parse({"--version"});
    EXPECT_FALSE(version.options);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quadrille 9.9 (test)\n");
}

TEST(CommandLine, AnUnknownLanguageWarnsAndFallsBackEvenWhenAnotherFlagIsRefused) {
    const auto unknown = Parse({"--lang", "xx"});
    ASSERT_TRUE(unknown.options);
    EXPECT_EQ(unknown.options->lang, "");
    ASSERT_EQ(unknown.warnings.size(), 1u);
    EXPECT_NE(unknown.warnings[0].find("\"xx\"; the languages are en, zh, pt, ru"), std::string::npos);

    const auto known = Parse({"--lang", "pt-BR"});
    ASSERT_TRUE(known.options);
    EXPECT_EQ(known.options->lang, "pt-BR");
    EXPECT_TRUE(known.warnings.empty());

    const auto both = Parse({"--lang", "xx", "--debug-shapes", "1,,2"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.warnings.size(), 1u);
}

}  // namespace
