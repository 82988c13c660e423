// The real binary against its data folder and its outside services: a folder it cannot use, and
// the connectivity report of a headless run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "services/local_server.h"
#include "support/harness.h"
#include "support/process.h"

namespace {

using qd::test::TempDir;

qd::test::ProcessResult RunGame(const std::string& args, const std::string& prefix = "") {
    return qd::test::RunProcess(prefix + " timeout 120 '" + std::string(QUADRILLE_BINARY) + "' " + args +
                                " 2>&1");
}

// A folder the game may not enter, and a path the system finds too long: the game says which file
// it could not read, plays on, and ends as any run whose progress could not be saved.
TEST(DataFolderCli, AFolderThatCannotBeUsedIsAFailedSaveNotACrash) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    struct Case {
        const char* what;
        std::filesystem::path data;
        const char* reason;
        std::string prefix;  // how the game is run
    };
    const auto locked = dir.path() / "locked";
    std::filesystem::create_directories(locked);
    std::ofstream(locked / "prefs.json") << R"({"PlayerData": "{}"})";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // The superuser enters any folder: the locked one is tried as another user.
    std::string asOther;
    if (geteuid() == 0) {
        asOther = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        if (qd::test::RunProcess(asOther + " true").status != 0) asOther.clear();
    }
    std::vector<Case> cases = {{"too long", dir.path() / std::string(300, 'd'), "File name too long", ""}};
    if (geteuid() != 0 || !asOther.empty()) cases.push_back({"locked", locked, "Permission denied", asOther});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = RunGame("--headless --frames 30 --data-dir '" + c.data.string() + "'", c.prefix);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("is unreadable (" + std::string(c.reason) + ")"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("progress could not be saved in " + c.data.string()), std::string::npos)
            << r.out;
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    if (cases.size() == 1)
        GTEST_SKIP() << "the unreadable folder needs another user, and this root cannot become one";
}

// Headless, 125 s of game time pass in a moment of the wall's: the frame that starts each check
// waits for its answer, so a script sees one s_netstate a minute however slow the answer.
TEST(DataFolderCli, AHeadlessScriptSeesOneConnectivityReportAMinute) {
    qd::test::LocalServer server;
    server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.status = 204;
    });
    server.Start();
    TempDir dir;
    const auto script = dir.Write("script.txt", "wait 125\nquit\n");
    const auto data = dir.path() / "data";
    const auto r = RunGame("--headless --seed 1 --script '" + script.string() + "' --data-dir '" +
                           data.string() + "' --connectivity-url '" + server.Url() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream log(data / "analytics.jsonl");
    int connected = 0, other = 0;
    for (std::string line; std::getline(log, line);) {
        const auto event = nlohmann::json::parse(line);
        if (event["name"] != "s_netstate") continue;
        (event["params"]["connect"] == 1 ? connected : other)++;
    }
    EXPECT_EQ(connected, 2);
    EXPECT_EQ(other, 0);
}

}  // namespace
