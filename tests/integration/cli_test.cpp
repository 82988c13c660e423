// The real binary: command-line options, exit statuses, quit signals and a short headless run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/process.h"

namespace {

using qd::test::TempDir;

// `timeout` ends a run that would otherwise never stop.
qd::test::ProcessResult RunGame(const std::string& args, const std::string& env = "") {
    // The environment text stands before timeout, so it can be plain assignments or an env
    // command. Standard error is merged into standard output, so callers look for messages in
    // r.out. A run that timeout has to end reports status 124.
    return qd::test::RunProcess(env + " timeout 60 '" + std::string(QUADRILLE_BINARY) + "' " + args +
                                " 2>&1");
}

// A file that can't be opened gives an empty string rather than an error, and SavedCoins relies on
// that to tell that nothing was saved.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The saved record's coins; -1 when nothing was saved.
int SavedCoins(const std::filesystem::path& dataDir) {
    const std::string prefs = ReadFile(dataDir / "prefs.json");
    if (prefs.empty()) return -1;
    // PlayerData is itself JSON text stored as a string, so it takes one parse for the file and
    // another for the record inside it.
    const auto record =
        nlohmann::json::parse(nlohmann::json::parse(prefs).at("PlayerData").get<std::string>());
    return record.at("coin").get<int>();
}

// The search resumes one character after each hit, so overlapping matches count: "aa" occurs twice
// in "aaa".
size_t Count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Waits for the process to end (killing it after 60 s); its exit status, -1 when a signal ended it.
int Reap(pid_t pid) {
    int raw = 0;
    // At most 600 polls of 0.1 s make up the 60 s. The loop also stops once waitpid has collected
    // the child, with its status left in raw.
    for (int i = 0; i < 600 && waitpid(pid, &raw, WNOHANG) == 0; ++i) usleep(100000);
    // Returns 0 only while the child is still running. If the loop already collected it, this call
    // fails with -1 and leaves raw untouched.
    if (waitpid(pid, &raw, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Starts the game, waits for its first line on standard output (at most 60 s), sends it `sig`
// and returns its exit status.
int SignalAfterFirstLine(const std::vector<std::string>& args, int sig) {
    int out[2];
    if (pipe(out) != 0) return -2;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // The child's standard output is now its own copy of the write end, so both original
        // descriptors can go.
        close(out[1]);
        std::vector<char*> argv;
        std::string binary = QUADRILLE_BINARY;
        argv.push_back(binary.data());
        // execv takes pointers to mutable characters, so the arguments are copied into strings
        // that live until the call.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached when execv fails. _exit leaves at once, without running the test process's exit
        // handlers or flushing its copied buffers in the child.
        _exit(127);
    }
    // With the parent's write end closed, a game that dies early gives end of file on the pipe,
    // and the loop below ends instead of waiting for the poll to time out.
    close(out[1]);
    pollfd ready{out[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 60000) == 1 && read(out[0], &c, 1) == 1 && c != '\n') {
    }
    kill(pid, sig);
    const int status = Reap(pid);
    // Closed after the reap, so output the game writes while quitting still has a reader and
    // doesn't raise SIGPIPE.
    close(out[0]);
    return status;
}

TEST(Cli, HeadlessFramesRunAndExitZero) {
    TempDir data;
    auto r = RunGame("--headless --frames 60 --seed 3 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(Cli, HelpVersionAndBadOptions) {
    auto help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--headless", "--data-dir", "--assets", "--lang", "--seed", "--frames"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    auto version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("quadrille"), std::string::npos);
    EXPECT_NE(RunGame("--frames many").status, 0);
    EXPECT_NE(RunGame("--assets /no/such/folder --headless --frames 1").status, 0);
    const auto negative = RunGame("--headless --frames -5");
    EXPECT_NE(negative.status, 0);
    EXPECT_NE(negative.status, 124) << "a negative frame count ran until the timeout";
    EXPECT_NE(negative.out.find("--frames"), std::string::npos) << negative.out;
    // A count past 2^64 once wrapped round to a run without end.
    const auto huge = RunGame("--headless --frames 18446744073709551616");
    EXPECT_EQ(huge.status, 105) << huge.out;
    EXPECT_NE(huge.out.find("--frames: 18446744073709551616 is not in 0 to 18446744073709551615"),
              std::string::npos)
        << huge.out;
}

TEST(Cli, AnUnknownLanguageIsNamedOnceWithTheLanguagesThereAre) {
    TempDir data;
    const std::string run = "--headless --frames 5 --data-dir " + data.path().string() + " --lang ";
    const auto unknown = RunGame(run + "xx");
    EXPECT_EQ(unknown.status, 0) << unknown.out;
    EXPECT_EQ(Count(unknown.out, "\"xx\""), 1u) << unknown.out;
    EXPECT_NE(unknown.out.find("en, zh, pt, ru"), std::string::npos) << unknown.out;
    // Regional, script and internal spellings are accepted as well as plain codes. An accepted one
    // must leave no message naming the --lang option.
    for (const char* known : {"pt-BR", "ru", "zh-Hant", "c_english"}) {
        const auto r = RunGame(run + known);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find("--lang"), std::string::npos) << known << ": " << r.out;
    }
}

// Both runs remove the display variables, so the outcome doesn't depend on the machine's desktop
// session. The first also removes SDL_VIDEODRIVER, which the second sets to offscreen. The dummy
// audio driver spares both a sound device.
TEST(Cli, WithoutADisplayOnlyTheAskedForOffscreenDriverRuns) {
    TempDir data;
    const std::string run = "--frames 5 --data-dir " + data.path().string();
    const auto unseen =
        RunGame(run, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(unseen.status, 1) << unseen.out;
    EXPECT_NE(
        unseen.out.find("no display: run with --headless, or set SDL_VIDEODRIVER=offscreen for screenshots"),
        std::string::npos)
        << unseen.out;
    const auto asked =
        RunGame(run, "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(asked.status, 0) << asked.out;
}

// A save that cannot happen, even for root: the data folder's parent is a file.
TEST(Cli, AFailedSaveAtTheQuitExitsNonZero) {
    TempDir dir;
    const auto blocker = dir.Write("blocker", "a file where the data folder's parent should be");
    const auto r = RunGame("--headless --frames 60 --data-dir '" + (blocker / "data").string() + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("progress could not be saved in " + blocker.string()), std::string::npos) << r.out;

    // The same failure reached by a script's quit command instead of a frame limit, which must
    // give the same status.
    const auto script = dir.Write("quit.txt", "quit\n");
    const auto scripted = RunGame("--headless --script '" + script.string() + "' --data-dir '" +
                                  (blocker / "data").string() + "'");
    EXPECT_EQ(scripted.status, 1) << scripted.out;
}

TEST(Cli, AStartUpThatStopsAtAStepExitsNonZero) {
    // The first scene and nothing else: the start-up stops at its tables.
    TempDir assets;
    std::filesystem::create_directories(assets.path() / "Scenes");
    std::filesystem::copy_file(std::filesystem::path(QUADRILLE_SOURCE_ASSETS) / "Scenes/Main.json",
                               assets.path() / "Scenes/Main.json");
    TempDir data;
    const std::string game =
        "--headless --assets '" + assets.path().string() + "' --data-dir '" + data.path().string() + "' ";
    const auto frames = RunGame(game + "--frames 30");
    EXPECT_EQ(frames.status, 1) << frames.out;
    EXPECT_NE(frames.out.find("start-up stopped at step \"tables\""), std::string::npos) << frames.out;
    // No frame limit here: if the stopped start-up didn't end the run, timeout would, and the
    // status would be 124 instead of 1.
    const auto forever = RunGame(game);
    EXPECT_EQ(forever.status, 1) << "a headless run ends when its start-up stops: " << forever.out;
    const auto script = data.Write("script.txt", "quit\n");
    EXPECT_NE(RunGame(game + "--script '" + script.string() + "'").status, 0);
}

TEST(Cli, QuitSignalsTakeTheQuitPathAndSave) {
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir dir;
        // dump follows setcoins and supplies the output line the helper waits for, so the coins
        // are set before the signal is sent. The day-long wait keeps the script from ending the
        // run first.
        const auto script = dir.Write("script.txt", "setcoins 77\ndump\nwait 86400\n");
        const auto data = dir.path() / "data";
        EXPECT_EQ(SignalAfterFirstLine(
                      {"--headless", "--script", script.string(), "--data-dir", data.string()}, sig),
                  0)
            << strsignal(sig);
        EXPECT_EQ(SavedCoins(data), 77) << strsignal(sig);
    }
    // A plain headless run has no frame count to end it: only the signal does.
    TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(QUADRILLE_BINARY, QUADRILLE_BINARY, "--headless", "--data-dir", dir.path().c_str(), nullptr);
        _exit(127);
    }
    // Gives the game time to install its signal handling. A SIGTERM that arrives earlier takes the
    // default action, and Reap would return -1.
    sleep(1);
    kill(pid, SIGTERM);
    EXPECT_EQ(Reap(pid), 0) << "-1: ended by the signal itself";
}

TEST(Cli, AKillAfterAWinKeepsTheWinAndItsCoins) {
    TempDir dir;
    const auto script =
        dir.Write("script.txt",
                  "start 1\nsetcoins 100\nplace 0 4 7\nplace 1 0 3\nplace 2 1 3\nplace 0 1 5\nplace 1 2 4\n"
                  "wait 0.7\ndump\nwait 86400\n");
    const auto data = dir.path() / "data";
    EXPECT_EQ(SignalAfterFirstLine({"--headless", "--script", script.string(), "--data-dir", data.string(),
                                    "--debug-shapes", "2,4,3,1,1,1,1,1,1"},
                                   SIGKILL),
              -1);
    EXPECT_EQ(SavedCoins(data), 102) << "the clearings' coins";
    const auto record = nlohmann::json::parse(
        nlohmann::json::parse(ReadFile(data / "prefs.json")).at("PlayerData").get<std::string>());
    EXPECT_EQ(record.at("passLevel"), 1);
}

// What jq prints for `filter` over a file.
std::string Jq(const std::string& filter, const std::filesystem::path& file) {
    auto r = qd::test::RunProcess("jq -r '" + filter + "' '" + file.string() + "'");
    EXPECT_EQ(r.status, 0) << "jq is needed as the oracle: " << r.err;
    return r.out;
}

// 1e400 is beyond the range of a double, so the stored record can't be used. Without a backup the
// run starts from a new record with 200 coins; with one it takes over the backup's 999. Either way
// the unreadable text is kept word for word under PlayerData.corrupt.
TEST(Cli, DamagedSavedDataStillStartsAndLosesNothing) {
    struct Case {
        const char* name;
        const char* prefs;
        const char* backup;  // nullptr: none
        const char* coins;   // in the record the run saved
        const char* corrupt;
    };
    const Case cases[] = {
        // A new record has the shipped gold table's Gold_Default coins.
        {"a number too large", R"({"PlayerData":"{\"coin\":1e400}"})", nullptr, "200\n",
         "{\"coin\":1e400}\n"},
        {"a good backup", R"({"PlayerData":"{\"coin\":1e400}"})",
         R"({"PlayerData":"{\"coin\":999,\"levelID\":3,\"passLevel\":2}"})", "999\n", "{\"coin\":1e400}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::test::TempDir data;
        const auto prefs = data.path() / "prefs.json";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the game starts.
        std::ofstream(prefs) << c.prefs;
        if (c.backup) std::ofstream(data.path() / "prefs.json.bak") << c.backup;
        auto r = RunGame("--headless --frames 120 --seed 1 --data-dir " + data.path().string());
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(Jq(".PlayerData | fromjson | .coin", prefs), c.coins);
        EXPECT_EQ(Jq(".[\"PlayerData.corrupt\"]", prefs), c.corrupt);
        if (c.backup) {
            // The backup must still hold the good record after the run, not the damaged text it
            // stood in for.
            EXPECT_EQ(Jq(".PlayerData | fromjson | .coin", data.path() / "prefs.json.bak"), "999\n");
        }
    }
}

}  // namespace
