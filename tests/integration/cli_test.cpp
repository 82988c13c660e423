// The real binary: command-line options and a short headless run.
#include <gtest/gtest.h>

#include <string>

#include "support/harness.h"
#include "support/process.h"

namespace {

qd::test::ProcessResult RunGame(const std::string& args) {
    return qd::test::RunProcess(std::string(QUADRILLE_BINARY) + " " + args + " 2>&1");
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

}  // namespace
