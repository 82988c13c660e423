// A game killed at any moment of a save keeps its progress: a child that saves the player record
// in a loop is killed with SIGKILL at a random moment, again and again, and every restart finds a
// record that loads from the main file, is whole, and is the last save or the one it was writing.
// QUADRILLE_KILLS sets the number of kills (40 by default), QUADRILLE_KILL_SEED the random moments.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "context/context.h"
#include "crash/save_loop.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "support/files.h"

extern char** environ;

namespace qd {
namespace {

namespace fs = std::filesystem;

// The child, running, with the read end of its standard output.
class Child {
public:
    Child(const fs::path& data, int first) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string dir = data.string(), number = std::to_string(first);
        char* argv[] = {const_cast<char*>(QUADRILLE_SAVE_LOOP_CHILD), const_cast<char*>(dir.c_str()),
                        const_cast<char*>(number.c_str()), nullptr};
        const int failed = posix_spawn(&pid_, QUADRILLE_SAVE_LOOP_CHILD, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        fd_ = out[0];
        if (failed != 0) throw std::runtime_error("cannot start " + std::string(QUADRILLE_SAVE_LOOP_CHILD));
    }
    ~Child() {
        if (pid_ > 0) Kill();
        close(fd_);
    }
    // The next line of output; none when the child ended or said nothing for `seconds`.
    std::optional<std::string> ReadLine(double seconds) {
        for (;;) {
            if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // SIGKILL; the exit status when the child had already ended by itself, else -1.
    int Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every number the child printed after "ready", once it is dead.
    std::vector<int> Reported() {
        std::vector<int> saves;
        while (auto line = ReadLine(0)) saves.push_back(std::stoi(*line));
        return saves;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

// The data folder, in memory where the system has a folder for it: a kill loses nothing the
// kernel holds either way, and fast saves put more kills inside the short steps of a save.
class DataFolder {
public:
    DataFolder() {
        const fs::path base =
            access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "quadrille-kill-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The record a restart finds, read as the game's start-up reads it.
Player Restart(const fs::path& data, std::string* problem) {
    GameContext context(ContextOptions{.dataDir = data});
    ExcelConfig::Instance().LoadResource();
    PlayerDataMgr& progress = PlayerDataMgr::Instance();
    progress.Init();
    if (context.engine().prefs.HasKey(PlayerDataMgr::kCorruptKey)) *problem = "a damaged record was read";
    // The main file alone holds the record: a kill never leaves it torn or missing.
    const auto main = nlohmann::json::parse(test::ReadText(data / "prefs.json"), nullptr, false);
    if (!main.is_object() || !main.contains(PlayerDataMgr::kPlayerDataKey))
        *problem = "the main file is unreadable";
    return progress.UserData();
}

TEST(KillDuringSave, EveryRestartFindsTheLastSaveOrTheOneInProgress) {
    const int kills = EnvInt("QUADRILLE_KILLS", 40);
    const unsigned seed =
        static_cast<unsigned>(EnvInt("QUADRILLE_KILL_SEED", static_cast<int>(std::random_device{}())));
    SCOPED_TRACE("QUADRILLE_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to a few dozen saves' time after the child is ready.
    std::uniform_int_distribution<int> delayMicros(0, 40000);

    DataFolder data;
    std::string noFileYet;
    const Player base = Restart(data.path(), &noFileYet);  // a first start's record, not yet saved
    std::string problem;
    {
        GameContext context(ContextOptions{.dataDir = data.path()});
        ExcelConfig::Instance().LoadResource();
        PlayerDataMgr& progress = PlayerDataMgr::Instance();
        progress.Init();
        progress.Replace(test::SaveLoopRecord(base, 0));
        ASSERT_TRUE(progress.Save());
    }
    int found = 0, caughtMidSave = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const int first = found + 1;
        std::vector<int> saves;
        {
            Child child(data.path(), first);
            ASSERT_EQ(child.ReadLine(60), "ready") << "the child did not start";
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
            ASSERT_EQ(child.Kill(), -1) << "the child ended by itself";
            saves = child.Reported();
        }
        const int last = saves.empty() ? found : saves.back();
        const Player record = Restart(data.path(), &problem);
        ASSERT_EQ(problem, "");
        // The last save the child reported, or the one it was writing when it died.
        ASSERT_TRUE(record.coin == last || record.coin == last + 1)
            << "found save " << record.coin << ", the child reported " << saves.size() << " up to " << last;
        ASSERT_EQ(record, test::SaveLoopRecord(base, record.coin))
            << "save " << record.coin << " is not whole";
        caughtMidSave += record.coin == last + 1;
        found = record.coin;
    }
    std::printf("%d kills; %d restarts found the save the child was finishing; %d saves in all\n", kills,
                caughtMidSave, found);
}

}  // namespace
}  // namespace qd
