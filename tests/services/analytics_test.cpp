// The desktop analytics service: the event line, batches to a real local endpoint, events kept on
// disk while it is down, and the usage-sharing switch.
#include "services/desktop_analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "services/local_server.h"
#include "services/sdk_third_part.h"
#include "services/service_world.h"

namespace qd {
namespace {

// Drives the desktop analytics service against a real local server and checks both ends of the
// path: the lines the endpoint received and the files left in the data folder. An event goes to a
// local log and, with sharing on, also to a queue file that is emptied once its batch is accepted.
// Ticks and destruction trigger the sending, so the tests put the service in an inner scope and
// look at the totals after it has closed.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// An endpoint that keeps every line it was sent, with the content type.
struct Endpoint {
    test::LocalServer server;
    // The handler runs on the server's thread while the test reads from its own, so both lists are
    // touched under this lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> types;
    std::atomic<bool> down{false};  // answers 503 and keeps nothing
    // The route is registered here, before a test calls Start on the server.
    Endpoint() {
        server.server().Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            if (down) {
                res.status = 503;
                return;
            }
            std::lock_guard lock(mutex);
            types.push_back(req.get_header_value("Content-Type"));
            size_t start = 0;
            // Takes only lines that end in a newline: "a\nb\n" gives a and b, while "a\nb" would
            // give a alone. A batch without its last newline therefore shows up as a missing
            // event.
            for (size_t nl; (nl = req.body.find('\n', start)) != std::string::npos; start = nl + 1)
                lines.push_back(req.body.substr(start, nl - start));
            res.status = 200;
        });
    }
    std::string Url() { return server.Url("/events"); }
    size_t Count() {
        std::lock_guard lock(mutex);
        return lines.size();
    }
    // Polls up to 2500 times with 2 ms between, about five seconds, and returns early once enough
    // lines are there. The final count decides, so a time-out gives false.
    bool WaitFor(size_t n) {
        for (int i = 0; i < 2500 && Count() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Count() >= n;
    }
};

TEST(Analytics, AnEventIsOneJsonLineWithItsParametersInOrder) {
    // One parameter of each kind: text stays quoted and numbers stay bare. A time ending in .25 is
    // exact in binary, so it prints without rounding digits.
    const std::string line = DesktopAnalytics::EventLine(
        "s_stage_finish", {{"s_stage", std::string("12")}, {"s_time", int64_t{95}}, {"s_fillrate", 0.5}},
        1766560000.25, "abc");
    EXPECT_EQ(line, R"({"name":"s_stage_finish","params":{"s_stage":"12","s_time":95,"s_fillrate":0.5},)"
                    R"("time":1766560000.25,"session":"abc"})");
}

TEST(Analytics, BatchesArriveAtTheEndpointEveryIntervalAndAtQuit) {
    test::ServiceWorld world(true);
    Endpoint endpoint;
    endpoint.server.Start();
    AnalyticsOptions o{.dir = world.dir(), .url = endpoint.Url(), .session = "s1"};
    {
        DesktopAnalytics a(o, true);
        a.LogEvent("one", {{"k", int64_t{1}}}, 10.5);
        a.LogEvent("two", {}, 11);
        // The ticks step from 0 to just under ten seconds and then onto it, where the batch falls
        // due.
        a.Tick(0);
        a.Tick(9.9);
        a.Tick(10);
        // Waiting here keeps "three" out of the first batch, so that it can only arrive through
        // the quit.
        ASSERT_TRUE(endpoint.WaitFor(2));
        a.LogEvent("three", {}, 12);
    }  // the quit sends the rest
    // No wait is needed: the destructor has to finish sending before it returns, and this count
    // checks that.
    ASSERT_EQ(endpoint.Count(), 3u);
    EXPECT_EQ(endpoint.types[0], "application/x-ndjson");
    const auto first = nlohmann::json::parse(endpoint.lines[0]);
    EXPECT_EQ(first["name"], "one");
    EXPECT_EQ(first["params"]["k"], 1);
    EXPECT_EQ(first["session"], "s1");
    EXPECT_EQ(nlohmann::json::parse(endpoint.lines[2])["name"], "three");
    EXPECT_TRUE(Lines(world.dir() / DesktopAnalytics::kQueueFile).empty()) << "sent events leave the queue";
    EXPECT_EQ(Lines(world.dir() / DesktopAnalytics::kLogFile).size(), 3u) << "the local file keeps them all";
}

TEST(Analytics, EventsWaitOnDiskWhileTheEndpointIsDownAndGoFirstWhenItIsBack) {
    test::ServiceWorld world(true);
    Endpoint endpoint;
    // Set before the server starts, so no request can be accepted by accident.
    endpoint.down = true;
    endpoint.server.Start();
    AnalyticsOptions o{.dir = world.dir(), .url = endpoint.Url(), .session = "s"};
    {
        DesktopAnalytics a(o, true);
        a.LogEvent("early1", {}, 1);
        a.LogEvent("early2", {}, 2);
        a.Tick(0);
        a.Tick(10);
    }
    // Neither the tick nor the send at quit may remove events that the endpoint refused.
    EXPECT_EQ(Lines(world.dir() / DesktopAnalytics::kQueueFile).size(), 2u);
    EXPECT_EQ(endpoint.Count(), 0u);
    endpoint.down = false;
    {
        DesktopAnalytics a(o, true);  // the next run
        // Nothing has been ticked or logged in this run, so these two lines can only come from the
        // queue file. Waiting for them also settles that they precede "late".
        ASSERT_TRUE(endpoint.WaitFor(2)) << "the queue is sent at start";
        a.LogEvent("late", {}, 3);
    }
    ASSERT_EQ(endpoint.Count(), 3u) << "nothing lost, nothing twice";
    EXPECT_EQ(nlohmann::json::parse(endpoint.lines[0])["name"], "early1");
    EXPECT_EQ(nlohmann::json::parse(endpoint.lines[1])["name"], "early2");
    EXPECT_EQ(nlohmann::json::parse(endpoint.lines[2])["name"], "late");
}

TEST(Analytics, WithUsageSharingOffNothingIsQueuedOrSent) {
    test::ServiceWorld world(true);
    Endpoint endpoint;
    endpoint.server.Start();
    // The switch is stored in the preferences as text, "0" for off, and is passed to the service
    // when it is built.
    ShareUsageData::Set(false);
    EXPECT_EQ(world.engine().prefs.GetString(ShareUsageData::kKey), "0");
    {
        // A data folder not made yet (the game makes it only when it first saves).
        DesktopAnalytics a({.dir = world.dir() / "fresh", .url = endpoint.Url(), .session = "s"},
                           ShareUsageData::Get());
        a.LogEvent("private", {}, 1);
        a.Tick(0);
        // Goes past the interval, so a queued event would have had its chance to be sent.
        a.Tick(10);
    }
    EXPECT_EQ(endpoint.Count(), 0u);
    // Lines also gives an empty list for a file that does not exist, so this holds whether the
    // queue file is empty or was never made.
    EXPECT_TRUE(Lines(world.dir() / "fresh" / DesktopAnalytics::kQueueFile).empty());
    // The local log is written even with sharing off, and in a folder the service had to create
    // itself.
    EXPECT_EQ(Lines(world.dir() / "fresh" / DesktopAnalytics::kLogFile).size(), 1u);
}

std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Files may grow only to `bytes` while it lives, as on a disk with that much room left.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    void Lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
    bool ok_ = false, lifted_ = false;
};

TEST(Analytics, ARewriteOfTheQueueThatFailsOnAFullDiskKeepsEveryEvent) {
    test::ServiceWorld world(true);
    Endpoint endpoint;
    endpoint.server.Start();
    const auto queue = world.dir() / DesktopAnalytics::kQueueFile;
    std::vector<std::string> queued;
    {
        std::ofstream out(queue, std::ios::binary);
        for (int i = 0; i < 1200; ++i) {
            queued.push_back(DesktopAnalytics::EventLine("queued", {{"i", int64_t{i}}}, 1766560000 + i, "s"));
            out << queued.back() << '\n';
        }
    }
    log::Capture capture;
    const std::string failed = "cannot write the rest of the queue";
    {
        FileSizeLimit disk(8 * 1024);  // 8 KB free: the rest of the queue does not fit
        ASSERT_TRUE(disk.ok());
        DesktopAnalytics a({.dir = world.dir(), .url = endpoint.Url(), .session = "s"}, true);
        ASSERT_TRUE(endpoint.WaitFor(500)) << "the first batch goes at start";
        for (int i = 0; i < 1500 && !capture.Contains(failed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(capture.Contains(failed));
        EXPECT_EQ(Lines(queue).size(), 1200u) << "the queue stays whole";
        disk.Lift();  // room again: the quit sends the rest
    }
    EXPECT_EQ(endpoint.lines, queued) << "each event once, in order";
    EXPECT_TRUE(Lines(queue).empty());
}

TEST(Analytics, LinksPlantedInTheDataFolderAreNeitherWrittenThroughNorSent) {
    for (const char* planted :
         {DesktopAnalytics::kLogFile, DesktopAnalytics::kQueueFile, "analytics-queue.jsonl.tmp"}) {
        SCOPED_TRACE(planted);
        test::ServiceWorld world(true);
        test::ServiceWorld outside(true);
        const auto victim = outside.dir() / "precious.txt";
        std::ofstream(victim) << "precious\n";
        std::filesystem::create_symlink(victim, world.dir() / planted);
        Endpoint endpoint;
        endpoint.server.Start();
        {
            DesktopAnalytics a({.dir = world.dir(), .url = endpoint.Url(), .session = "s"}, true);
            a.LogEvent("one", {}, 1);
            a.Tick(0);
            a.Tick(10);
            a.LogEvent("two", {}, 2);
        }
        EXPECT_EQ(Slurp(victim), "precious\n");
        for (const std::string& line : endpoint.lines) EXPECT_EQ(line.find("precious"), std::string::npos);
    }
}

TEST(Analytics, TheLogKeepsTheNewestEventsInTwoFiles) {
    test::ServiceWorld world(true);
    AnalyticsOptions o{.dir = world.dir(), .session = "s", .logFileBytes = 4096};
    std::vector<std::string> all;
    {
        DesktopAnalytics a(o, true);
        for (int i = 0; i < 300; ++i) {
            a.LogEvent("e", {{"i", int64_t{i}}}, i);
            all.push_back(DesktopAnalytics::EventLine("e", {{"i", int64_t{i}}}, i, "s"));
        }
    }
    {
        DesktopAnalytics next(o, true);  // a later run goes on from the sizes on disk
        for (int i = 300; i < 380; ++i) {
            next.LogEvent("e", {{"i", int64_t{i}}}, i);
            all.push_back(DesktopAnalytics::EventLine("e", {{"i", int64_t{i}}}, i, "s"));
        }
    }
    const auto older = world.dir() / DesktopAnalytics::kOlderLogFile;
    const auto newer = world.dir() / DesktopAnalytics::kLogFile;
    EXPECT_LE(std::filesystem::file_size(older), 4096u);
    EXPECT_LE(std::filesystem::file_size(newer), 4096u);
    std::vector<std::string> kept = Lines(older);
    for (const std::string& line : Lines(newer)) kept.push_back(line);
    ASSERT_FALSE(Lines(older).empty());
    EXPECT_EQ(kept, std::vector<std::string>(all.end() - static_cast<long>(kept.size()), all.end()))
        << "the newest events, in order, without a gap";
}

TEST(Analytics, ParametersOfATypeTheServiceLacksBecomeTheTextError) {
    test::ServiceWorld world;
    log::Capture capture;
    const AnalyticsParams p = SDK_ThirdPart::ToAnalyticsParams(
        {{"i", 3}, {"t", std::string("x")}, {"f", 0.5f}, {"b", true}, {"l", int64_t{1} << 40}});
    // An int widens to 64 bits and a float to a double; 0.5 is exact in both. The value 1 << 40
    // does not fit in 32 bits, so it would reveal a narrowing. The bool has no counterpart and
    // becomes the text "error", with one logged error.
    EXPECT_EQ(p, (AnalyticsParams{{"i", int64_t{3}},
                                  {"t", std::string("x")},
                                  {"f", 0.5},
                                  {"b", std::string("error")},
                                  {"l", int64_t{1} << 40}}));
    EXPECT_EQ(capture.Errors().size(), 1u);
}

}  // namespace
}  // namespace qd
