// The analytics queue file left by earlier runs, sent at start to an endpoint of our own on the
// loopback. An endpoint that refuses leaves the queue byte for byte as it was; one that accepts
// receives every line of it once, in order, in batches of at most 500 lines, and the queue empties.
#include <httplib.h>

#include <mutex>
#include <thread>

#include "fuzz_support.h"
#include "services/desktop_analytics.h"

namespace {

using namespace qd;

struct Endpoint {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    bool accept = true;
    std::vector<std::string> bodies;

    Endpoint() {
        server.Post("/", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bodies.push_back(req.body);
            res.status = accept ? 200 : 503;
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }
};

Endpoint* endpoint = nullptr;

// The queue's events as the format defines them: its non-empty lines.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line : fuzz::Split(text, "\n"))
        if (!line.empty()) lines.emplace_back(line);
    return lines;
}

// Starts the service on the folder and lets it go: it sends at start and once more at the quit.
void RunService(const std::filesystem::path& dir) {
    AnalyticsOptions options;
    options.dir = dir;
    options.url = endpoint->Url();
    options.session = "fuzz";
    options.batchSeconds = 3600;
    options.quitWaitSeconds = 20;
    DesktopAnalytics service(options, /*shareUsage=*/true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    endpoint = new Endpoint();  // for the whole run: a server per input would spend it on ports
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view queue = fuzz::Text(data, size);
    const std::vector<std::string> events = Lines(queue);
    fuzz::ScratchDir dir;
    const std::filesystem::path file = dir.path() / DesktopAnalytics::kQueueFile;
    fuzz::WriteFile(file, queue);

    {
        std::lock_guard lock(endpoint->mutex);
        endpoint->accept = false;
        endpoint->bodies.clear();
    }
    RunService(dir.path());
    FUZZ_CHECK(fuzz::ReadFile(file) == queue, "a refused batch changed the queue");

    {
        std::lock_guard lock(endpoint->mutex);
        endpoint->accept = true;
        endpoint->bodies.clear();
    }
    RunService(dir.path());
    std::vector<std::string> received;
    {
        std::lock_guard lock(endpoint->mutex);
        for (const std::string& body : endpoint->bodies) {
            FUZZ_CHECK(body.ends_with('\n'));
            const std::vector<std::string> batch = Lines(body);
            FUZZ_CHECK(!batch.empty() && batch.size() <= 500);
            received.insert(received.end(), batch.begin(), batch.end());
        }
    }
    FUZZ_CHECK(received == events, "%zu events queued, %zu received", events.size(), received.size());
    FUZZ_CHECK(Lines(fuzz::ReadFile(file)).empty(), "sent events are still queued");
    return 0;
}
