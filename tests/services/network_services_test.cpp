// Connectivity and remote configuration against a real HTTP server of our own on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fstream>
#include <nlohmann/json.hpp>

#include "context/settings.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "services/analytics_log.h"
#include "services/local_server.h"
#include "services/network_utils.h"
#include "services/remote_config_mgr.h"
#include "services/sdk_third_part.h"
#include "services/service_world.h"

namespace qd {
namespace {

using Clock = std::chrono::steady_clock;

// Finds the first such event, or null while the report is still on its way. The pointer refers
// into the log, so it is used only while that test's world exists.
const SentEvent* NetState() {
    for (const SentEvent& e : AnalyticsLog::Instance().events())
        if (e.name == "s_netstate") return &e;
    return nullptr;
}

TEST(Connectivity, ReportsConnectedOnlyWhenTheAddressAnswers) {
    test::LocalServer up;
    std::atomic<bool> release{false};
    up.server().Get("/", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    up.server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.status = 204;
    });
    up.Start();
    struct Case {
        const char* what;
        std::string url;
        int connect;
    } cases[] = {{"server up", up.Url("/"), 1},
                 {"server down", test::DeadUrl(), 0},
                 {"server hanging", up.Url("/hang"), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ServiceWorld world;
        Settings::Instance().Set("connectivity.url", c.url);
        Settings::Instance().Set("connectivity.timeoutSeconds", 0.3);
        const auto start = Clock::now();
        NetworkUtils::ReportNetState();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100)) << "the frame never waits";
        ASSERT_TRUE(test::FramesUntil(world, [] { return NetState() != nullptr; }));
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3)) << "the time-out ends a hung request";
        EXPECT_EQ(NetState()->params, (EventParams{{"connect", c.connect}}));
        if (c.connect)
            EXPECT_EQ(NetworkUtils::mState(), NetworkUtils::NetState());
        else
            EXPECT_EQ(NetworkUtils::mState(), "neterror");
    }
    release = true;
}

// A server that counts the requests it got and answers each after `delay`.
struct CountingServer {
    test::LocalServer server;
    std::atomic<int> requests{0};
    std::chrono::milliseconds delay{0};
    explicit CountingServer(std::chrono::milliseconds wait = {}) : delay(wait) {
        server.server().Get("/", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            std::this_thread::sleep_for(delay);
            res.status = 204;
        });
        server.Start();
    }
};

TEST(Connectivity, AsksNothingWithoutAnAddressOrWhileUsageSharingIsOff) {
    // The shipped settings name no address of any outside service.
    std::ifstream file(std::string(QUADRILLE_SOURCE_ASSETS) + "/settings.json");
    const auto shipped = nlohmann::json::parse(file);
    for (const char* service : {"connectivity", "analytics", "remoteConfig"}) {
        SCOPED_TRACE(service);
        EXPECT_EQ(shipped.at(service).at("url"), "");
    }
    CountingServer up;
    struct Case {
        const char* what;
        std::string url;
        bool share;
        int requests;
    } cases[] = {{"no address", "", true, 0},
                 {"sharing off", up.server.Url(), false, 0},
                 {"sharing on", up.server.Url(), true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        up.requests = 0;
        test::ServiceWorld world;
        Settings::Instance().Set("connectivity.url", c.url);
        ShareUsageData::Set(c.share);
        NetworkUtils::ReportNetState();
        if (c.requests) {
            ASSERT_TRUE(test::FramesUntil(world, [] { return test::NetStates() == 1; }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // time for a request to arrive
        world.RunFor(0.1);
        EXPECT_EQ(up.requests, c.requests);
        EXPECT_EQ(test::NetStates(), c.requests);
    }
}

TEST(Connectivity, ACheckStillRunningMakesTheNextOneSkip) {
    CountingServer slow(std::chrono::milliseconds(400));
    test::ServiceWorld world;
    Settings::Instance().Set("connectivity.url", slow.server.Url());
    Settings::Instance().Set("connectivity.timeoutSeconds", 5);
    for (int i = 0; i < 3; ++i) NetworkUtils::ReportNetState();
    ASSERT_TRUE(test::FramesUntil(world, [] { return test::NetStates() == 1; }));
    EXPECT_EQ(slow.requests, 1);
    NetworkUtils::ReportNetState();  // the one before has ended
    ASSERT_TRUE(test::FramesUntil(world, [] { return test::NetStates() == 2; }));
    EXPECT_EQ(slow.requests, 2);
}

// The headless backend as the services see it: only its answer to headless() matters.
struct HeadlessDevice : Platform {
    void PumpEvents(Input&, AppEvents&) override {}
    double FrameDelta() override { return 1.0 / 60; }
    ScreenInfo ScreenSize() const override { return {}; }
    void Render(const Scene&) override {}
    bool SaveScreenshot(const std::filesystem::path&) override { return false; }
    std::string SystemLanguage() const override { return ""; }
    bool OpenURL(const std::string&) override { return false; }
    std::filesystem::path DefaultDataFolder() const override { return {}; }
    bool headless() const override { return true; }
};

TEST(Connectivity, HeadlessTheFrameTakesTheAnswerAndTheQuitReportsWhatEndedDuringItsWait) {
    CountingServer slow(std::chrono::milliseconds(300));
    {
        test::ServiceWorld world;
        HeadlessDevice device;
        world.engine().platform = &device;
        Settings::Instance().Set("connectivity.url", slow.server.Url());
        NetworkUtils::ReportNetState();
        world.Frame();
        EXPECT_EQ(test::NetStates(), 1) << "headless, the check's own frame waits for its answer";
        world.engine().platform = nullptr;
    }
    // With a window the frame goes on; a check that ends within the quit's wait is still reported.
    test::ServiceWorld world;
    Settings::Instance().Set("connectivity.url", slow.server.Url());
    NetworkUtils::ReportNetState();
    world.Frame();
    EXPECT_EQ(test::NetStates(), 0);
    for (auto& quit : std::vector(world.engine().onApplicationQuit)) quit();
    ASSERT_EQ(test::NetStates(), 1);
    EXPECT_EQ(AnalyticsLog::Instance().events().back().params, (EventParams{{"connect", 1}}));
}

TEST(RemoteConfig, ValidatesTheSortMapList) {
    test::LocalServer server;
    std::string answer;
    server.server().Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(answer, "application/json");
    });
    server.Start();
    struct Case {
        std::string body;
        std::vector<int> list;
        const char* line;
        bool error;
    } cases[] = {
        {R"({"SortMapKey": "3,1,2"})", {3, 1, 2}, "地图排序远端配置获取成功", false},
        {R"({"SortMapKey": "3,x,2"})", {}, "sortMapsInt cout is zero!", true},
        {R"({"SortMapKey": "3,,2"})", {}, "sortMapsInt cout is zero!", true},
        {R"({"SortMapKey": ""})", {}, "远端没有配置,使用本地配置", false},
        {R"({"Other": 1})", {}, "远端没有配置,使用本地配置", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        answer = c.body;
        test::ServiceWorld world;
        log::Capture capture;
        Settings::Instance().Set("remoteConfig.url", server.Url("/config"));
        RemoteConfigMgr& m = RemoteConfigMgr::Instance();
        m.Init();
        EXPECT_TRUE(m.isRemoteInitialized);
        ASSERT_TRUE(test::FramesUntil(world, [&] { return m.fetchDone(); }));
        EXPECT_TRUE(capture.Contains("Fetch completed successfully!"));
        EXPECT_EQ(m.sortMaps(), c.list);
        EXPECT_TRUE(capture.Contains(c.line));
        EXPECT_EQ(!capture.Errors().empty(), c.error);
    }
}

// The UTC seconds of a logged "YYYY-MM-DD HH:MM:SSZ", as the system's date reads it.
double DateSeconds(const std::string& text) {
    const std::string cmd = "date -u -d '" + text + "' +%s";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char out[64] = {};
    const bool read = fgets(out, sizeof out, p) != nullptr;
    pclose(p);
    return read ? std::atof(out) : -1;
}

TEST(RemoteConfig, AnAnswerOtherThanSuccessIsAFailedFetchThrottledOnlyBy429) {
    test::LocalServer server;
    int status = 0;
    server.server().Get("/config", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (status == 429) res.set_header("Retry-After", "120");
        res.set_content(R"({"SortMapKey": "3,1,2"})", "application/json");
    });
    server.Start();
    for (int code : {503, 404, 429}) {
        SCOPED_TRACE(code);
        status = code;
        test::ServiceWorld world;
        log::Capture capture;
        Settings::Instance().Set("remoteConfig.url", server.Url("/config"));
        RemoteConfigMgr& m = RemoteConfigMgr::Instance();
        m.Init();
        ASSERT_TRUE(test::FramesUntil(world, [&] { return m.fetchDone(); }));
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        EXPECT_TRUE(capture.Contains("Fetch encountered an error."));
        EXPECT_FALSE(capture.Contains("Fetch completed successfully!"));
        EXPECT_TRUE(m.sortMaps().empty()) << "the default stays";
        EXPECT_EQ(capture.Contains("Fetch failed for unknown reason"), code != 429);
        const std::string throttled = "Fetch throttled until ";
        std::string until;
        for (const std::string& line : capture.Lines())
            if (line.rfind(throttled, 0) == 0) until = line.substr(throttled.size());
        if (code == 429)
            EXPECT_NEAR(DateSeconds(until), now + 120, 3) << until;
        else
            EXPECT_EQ(until, "");
    }
}

TEST(RemoteConfig, AFailedFetchKeepsTheDefaultAndNoAddressStartsNothing) {
    {
        test::ServiceWorld world;
        log::Capture capture;
        Settings::Instance().Set("remoteConfig.url", test::DeadUrl());
        Settings::Instance().Set("remoteConfig.timeoutSeconds", 0.5);
        RemoteConfigMgr& m = RemoteConfigMgr::Instance();
        m.Init();
        ASSERT_TRUE(test::FramesUntil(world, [&] { return m.fetchDone(); }));
        EXPECT_TRUE(capture.Contains("Fetch encountered an error."));
        EXPECT_TRUE(capture.Contains("Fetch failed for unknown reason"));
        EXPECT_TRUE(m.sortMaps().empty());
    }
    test::ServiceWorld world;
    log::Capture capture;
    RemoteConfigMgr& m = RemoteConfigMgr::Instance();
    m.Init();
    EXPECT_FALSE(m.isRemoteInitialized);
    EXPECT_EQ(capture.Errors().size(), 1u);
}

}  // namespace
}  // namespace qd
