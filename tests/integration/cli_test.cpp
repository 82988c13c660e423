// The real binary: command-line options, the display it needs and a short headless run.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/process.h"

namespace {

using qd::test::TempDir;

// `timeout` ends a run that would otherwise never stop.
qd::test::ProcessResult RunGame(const std::string& args, const std::string& env = "") {
    return qd::test::RunProcess(env + " timeout 60 '" + std::string(QUADRILLE_BINARY) + "' " + args +
                                " 2>&1");
}

TEST(Cli, HeadlessFramesRunAndExitZero) {
    qd::test::TempDir data;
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
}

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

}  // namespace
