// Local-clock times, calendar-day differences and URL escaping, checked against Python's
// datetime and urllib.parse.
#include "context/game_tool.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/harness.h"

namespace qd {
namespace {

// Runs a Python snippet that reads JSON on stdin and prints JSON.
nlohmann::json Python(const std::string& script, const nlohmann::json& input) {
    // The script and its input go through files in a temporary folder, which spares the script's
    // quotes from shell escaping. The folder lasts until the function returns, after the process
    // has been read to its end.
    test::TempDir dir;
    const auto in = dir.Write("in.json", input.dump());
    const auto py = dir.Write("oracle.py", script);
    const std::string cmd = "python3 " + py.string() + " < " + in.string();
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (p && !feof(p))
        if (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    if (p) pclose(p);
    // Exceptions are switched off, so empty or broken output gives a discarded value. Callers must
    // check is_array() before they index the result.
    return nlohmann::json::parse(out, nullptr, false);
}

// quote_plus turns a space into "+" and a real plus into "%2B", so replacing "+" afterwards
// touches only the spaces: "a b+c" becomes "a%20b%2Bc".
TEST(GameTool, MyEscapeURLMatchesQuotePlusWithPlusAsPercent20) {
    const std::vector<std::string> texts = {
        "quadrille",
        "quadrille:",
        "a b+c",
        "100% sure?",
        "mail@example.com",
        "x=1&y=2/3#frag",
        "~tilde_dot.-",
        "\xE6\x96\xB9\xE5\x9D\x97 \xE6\xB8\xB8\xE6\x88\x8F",  // Chinese
        "Ol\xC3\xA1, mundo!",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "",
        "\t\n\"'<>",
    };
    const auto expected = Python(
        "import json, sys, urllib.parse\n"
        "print(json.dumps([urllib.parse.quote_plus(t).replace('+', '%20') for t in json.load(sys.stdin)]))\n",
        texts);
    ASSERT_TRUE(expected.is_array()) << "python3 did not answer";
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(GameTool::MyEscapeURL(texts[i]), expected[i]) << texts[i];
}

TEST(GameTool, DateDiffCountsCalendarDaysLikePythonDatetime) {
    // The pairs separate calendar days from elapsed time. One second across midnight counts 1, the
    // same pair reversed -1, and almost a full day within one date 0. From 28 February to 1 March
    // 2024 is 2, because of the leap day.
    const nlohmann::json pairs = nlohmann::json::array({
        {"2026-12-23 23:59:59", "2026-12-24 00:00:00"},
        {"2026-12-24 00:00:00", "2026-12-23 23:59:59"},
        {"2026-12-23 00:00:01", "2026-12-23 23:59:59"},
        {"2024-02-28 12:00:00", "2024-03-01 01:00:00"},
        {"2025-12-31 22:00:00", "2026-01-02 03:00:00"},
        {"1970-01-01 00:00:00", "2026-12-23 08:30:00"},
    });
    const auto expected = Python(
        "import json, sys, datetime\n"
        "f = '%Y-%m-%d %H:%M:%S'\n"
        "print(json.dumps([(datetime.datetime.strptime(b, f).date() - datetime.datetime.strptime(a, "
        "f).date()).days"
        " for a, b in json.load(sys.stdin)]))\n",
        pairs);
    ASSERT_TRUE(expected.is_array()) << "python3 did not answer";
    // The texts are split by hand and built with LocalClock::At, so the times under test come from
    // the game's own clock type while Python parses the same strings independently.
    auto parse = [](const std::string& s) {
        int y, mo, d, h, mi, se;
        std::sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se);
        return LocalClock::At(y, static_cast<unsigned>(mo), static_cast<unsigned>(d), h, mi, se);
    };
    for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(GameTool::DateDiff(parse(pairs[i][0]), parse(pairs[i][1])), expected[i].get<int>())
            << pairs[i];
}

TEST(GameTool, UnixTimesCountLocalWallClockSecondsAndConvertBack) {
    GameContext ctx;
    const LocalTime t = LocalClock::At(2026, 12, 23, 23, 59, 0);
    // A fixed clock makes the reading repeatable; with the running clock the expected number could
    // not be written down.
    LocalClock::Instance().SetFixed(t);
    const int64_t unix = GameTool::GetCurrentTimeUnix();
    // The date is 20810 days after the start of 1970, which gives 1797984000 seconds, and 23:59
    // adds 86340.
    EXPECT_EQ(unix, 1798070340);  // python: datetime(2026,12,23,23,59) - datetime(1970,1,1) in seconds
    EXPECT_EQ(GameTool::GetUnixDateTime(unix), t);
    EXPECT_EQ(GameTool::GetTargetTimeUnix(LocalClock::At(1970, 1, 1)), 0);
}

TEST(GameTool, OpenEmailOpensTheSupportLinkFromTheSettings) {
    test::TempDir dir;
    // The test brings its own settings, so the expected link does not depend on the shipped
    // address.
    dir.Write("settings.json", R"({"supportMail": "help@example.org"})");
    test::Harness h({.assets = dir.path()});
    EXPECT_TRUE(GameTool::OpenEmail());
    ASSERT_EQ(h.platform().openedUrls.size(), 1u);
    // The colon that ends the body is escaped as %3A, while the address keeps its @ sign.
    EXPECT_EQ(h.platform().openedUrls[0], "mailto:help@example.org?subject=quadrille&body=quadrille%3A");
}

}  // namespace
}  // namespace qd
