// What a hostile or broken server can do to the services' requests: a Retry-After of any length or
// form, a redirect to another host, an answer too long or too slow. Each case is a real server of
// our own on the loopback.
#include "services/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "context/settings.h"
#include "engine/log.h"
#include "services/analytics_log.h"
#include "services/desktop_analytics.h"
#include "services/local_server.h"
#include "services/network_utils.h"
#include "services/remote_config_mgr.h"
#include "services/service_world.h"

namespace qd {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds since the epoch of each HTTP date, as Python's email.utils reads it (a date without a
// zone, the asctime form, is UTC).
std::vector<double> PythonDates(const std::vector<std::string>& dates) {
    std::string cmd =
        "python3 -c \"import sys, email.utils as e, datetime as d\n"
        "for s in sys.argv[1:]:\n"
        "    t = e.parsedate_to_datetime(s)\n"
        "    print((t if t.tzinfo else t.replace(tzinfo=d.timezone.utc)).timestamp())\"";
    for (const std::string& s : dates) cmd += " '" + s + "'";
    std::vector<double> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[64];
    while (fgets(line, sizeof line, p)) out.push_back(std::atof(line));
    pclose(p);
    return out;
}

TEST(HttpClient, RetryAfterIsDelaySecondsOrAnHttpDateWithinADay) {
    const double now = 784111777 - 30;  // half a minute before the dates below
    struct Case {
        std::string value;
        std::optional<double> seconds;  // none: no hint
    };
    const Case plain[] = {
        {"120", 120},
        {" 120\t", 120},
        {"0", 0},
        {"000000000000000000000042", 42},
        {"86400", 86400},
        {"86401", 86400},
        {"1" + std::string(300, '0'), 86400},  // 301 digits
        {std::string(400, '9'), 86400},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"soon", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},  // HTTP dates are GMT
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.value.substr(0, 40));
        EXPECT_EQ(ParseRetryAfter(c.value, now), c.seconds);
    }
    // The three forms of a date, each read as Python reads it, then clamped to 0 .. a day.
    const std::vector<std::string> dates = {
        "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
        "Thu, 24 Dec 2026 09:30:00 GMT", "Sat, 29 Feb 2020 23:59:59 GMT",  "Wed, 06 Nov 1974 08:49:37 GMT",
        "Fri, 31 Dec 9999 23:59:59 GMT",
    };
    const std::vector<double> epochs = PythonDates(dates);
    ASSERT_EQ(epochs.size(), dates.size()) << "python3 is needed as the oracle";
    for (size_t i = 0; i < dates.size(); ++i) {
        SCOPED_TRACE(dates[i]);
        EXPECT_EQ(ParseRetryAfter(dates[i], now), std::clamp(epochs[i] - now, 0.0, kMaxRetryAfterSeconds));
    }
    EXPECT_EQ(ParseRetryAfter("Sun, 06 Nov 1994 08:49:37 GMT", now), 30);
    // A two-digit year more than 50 years ahead is the century before.
    EXPECT_EQ(ParseRetryAfter("Friday, 25-Dec-26 10:00:00 GMT", 1798192800 - 60), 60);
    EXPECT_EQ(ParseRetryAfter("Thursday, 25-Dec-80 10:00:00 GMT", 1798192800), 0);
}

TEST(HttpClient, AContentLengthIsAPlainDecimalCount) {
    const std::pair<std::string, std::optional<size_t>> cases[] = {
        {"0", 0},
        {"65536", 65536},
        {"18446744073709551615", SIZE_MAX},
        {"18446744073709551616", SIZE_MAX},  // past any cap
        {"99999999999999999999999x", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const auto& [value, count] : cases) EXPECT_EQ(ParseContentLength(value), count) << value;
}

TEST(HttpClient, ARetryAfterOfAnyLengthNeverEndsTheGame) {
    test::LocalServer server;
    std::string retryAfter;
    int status = 200;
    server.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Retry-After", retryAfter);
        res.set_content(R"({"SortMapKey": "3,1,2"})", "application/json");
    });
    server.server().Post("/", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Retry-After", retryAfter);
    });
    server.Start();
    for (const std::string& value : {std::string(400, '9'), "1" + std::string(300, '0')}) {
        SCOPED_TRACE(value.size());
        retryAfter = value;
        status = 200;
        EXPECT_EQ(HttpGet(server.Url(), 2).retryAfterSeconds, kMaxRetryAfterSeconds);
        EXPECT_EQ(HttpPost(server.Url(), "x\n", "text/plain", 2).retryAfterSeconds, kMaxRetryAfterSeconds);

        // The connectivity check's worker.
        {
            test::ServiceWorld world;
            Settings::Instance().Set("connectivity.url", server.Url());
            NetworkUtils::ReportNetState();
            ASSERT_TRUE(test::FramesUntil(world, [] { return test::NetStates() == 1; }));
        }
        // The remote configuration's, throttled for a day at most.
        status = 429;
        test::ServiceWorld world;
        log::Capture capture;
        ASSERT_TRUE(test::FetchRemoteConfig(world, server.Url()));
        const auto tomorrow = std::chrono::system_clock::now() + std::chrono::hours(24);
        const std::time_t t = std::chrono::system_clock::to_time_t(tomorrow);
        std::tm tm{};
        gmtime_r(&t, &tm);
        char day[16];
        std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
        EXPECT_TRUE(capture.Contains(std::string("Fetch throttled until ") + day)) << day;
    }
}

TEST(HttpClient, ARedirectIsAnAnswerNotFollowedToAnotherHost) {
    test::LocalServer elsewhere("127.0.0.2");
    std::atomic<int> reached{0};
    elsewhere.server().Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.set_content(R"({"SortMapKey": "9"})", "application/json");
    });
    elsewhere.server().Post("/.*", [&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.status = 200;
    });
    elsewhere.Start();
    test::LocalServer configured;
    int code = 302;
    const auto redirect = [&](const httplib::Request& req, httplib::Response& res) {
        res.status = code;
        res.set_header("Location", elsewhere.Url(req.path));
    };
    configured.server().Get("/.*", redirect);
    configured.server().Post("/.*", redirect);
    configured.Start();

    for (int c : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(c);
        code = c;
        EXPECT_EQ(HttpGet(configured.Url("/config"), 2).status, c);
        EXPECT_EQ(HttpPost(configured.Url("/events"), "batch\n", "application/x-ndjson", 2).status, c);
    }
    code = 307;
    {
        test::ServiceWorld world(true);
        AnalyticsOptions o{.dir = world.dir(), .url = configured.Url("/events"), .session = "s"};
        DesktopAnalytics a(o, true);
        a.LogEvent("private", {}, 1);
        a.Tick(0);
        a.Tick(10);
    }
    code = 302;
    {
        test::ServiceWorld world;
        ASSERT_TRUE(test::FetchRemoteConfig(world, configured.Url("/config")));
        const RemoteConfigMgr& m = RemoteConfigMgr::Instance();
        EXPECT_TRUE(m.sortMaps().empty());
    }
    {
        test::ServiceWorld world;
        Settings::Instance().Set("connectivity.url", configured.Url("/"));
        NetworkUtils::ReportNetState();
        ASSERT_TRUE(test::FramesUntil(world, [] { return test::NetStates() == 1; }));
    }
    EXPECT_EQ(reached, 0);
}

TEST(HttpClient, AnAnswerOverItsLimitIsAnErrorAndIsNotReadOn) {
    test::LocalServer server;
    std::atomic<size_t> streamed{0};
    server.server().Get("/sized/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // No length announced: the client finds out as it reads. The stream would run to 256 MiB.
    server.server().Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            const std::string chunk(64 * 1024, 'x');
            if (streamed >= 256u * 1024 * 1024 || !sink.write(chunk.data(), chunk.size())) {
                sink.done();
                return true;
            }
            streamed += chunk.size();
            return true;
        });
    });
    server.Start();
    struct Case {
        std::string path;
        size_t limit;
        bool answered;
    } cases[] = {
        {"/sized/65536", kMaxAnswerBytes, true},
        {"/sized/65537", kMaxAnswerBytes, false},
        {"/sized/104857600", kMaxAnswerBytes, false},  // 100 MB
        {"/stream", kMaxAnswerBytes, false},
        {"/sized/1048576", RemoteConfigMgr::kMaxConfigBytes, true},
        {"/sized/1048577", RemoteConfigMgr::kMaxConfigBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        streamed = 0;
        const HttpResult r = HttpGet(server.Url(c.path), 5, c.limit);
        EXPECT_EQ(r.error.empty(), c.answered) << r.error;
        EXPECT_EQ(r.status, c.answered ? 200 : 0);
        EXPECT_LE(r.body.size(), c.limit);
        EXPECT_LT(streamed.load(), 16u * 1024 * 1024) << "the client stopped reading";
    }

    // Remote configuration: a megabyte of JSON is taken, one byte more is a failed fetch.
    std::string answer;
    server.server().Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(answer, "application/json");
    });
    for (size_t size : {RemoteConfigMgr::kMaxConfigBytes, RemoteConfigMgr::kMaxConfigBytes + 1}) {
        SCOPED_TRACE(size);
        answer = R"({"SortMapKey": "3,1,2"})";
        answer.resize(size, ' ');
        test::ServiceWorld world;
        log::Capture capture;
        ASSERT_TRUE(test::FetchRemoteConfig(world, server.Url("/config")));
        const RemoteConfigMgr& m = RemoteConfigMgr::Instance();
        const bool taken = size == RemoteConfigMgr::kMaxConfigBytes;
        EXPECT_EQ(m.sortMaps(), (taken ? std::vector<int>{3, 1, 2} : std::vector<int>{}));
        EXPECT_EQ(capture.Contains("Fetch failed for unknown reason"), !taken);
    }
}

TEST(HttpClient, ASlowAnswerEndsAtTheRequestsDeadline) {
    test::LocalServer server;
    std::atomic<bool> release{false};
    // One byte every 50 ms for ten seconds: each read is quick, the whole answer is not.
    const auto trickle = [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain",
                                         [&, sent = 0](size_t, httplib::DataSink& sink) mutable {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                             if (release || ++sent > 200 || !sink.write("x", 1)) sink.done();
                                             return true;
                                         });
    };
    server.server().Get("/", trickle);
    server.server().Post("/", trickle);
    server.Start();
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        const auto start = Clock::now();
        const HttpResult r =
            post ? HttpPost(server.Url(), "x\n", "text/plain", 0.5) : HttpGet(server.Url(), 0.5);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find("no complete answer within"), std::string::npos) << r.error;
    }
    release = true;
}

}  // namespace
}  // namespace qd
