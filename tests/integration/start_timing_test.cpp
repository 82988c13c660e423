// --timing, which the start-up benchmark reads: the frame it calls the start screen's first
// complete one already shows what the settled start screen shows, pixel for pixel, and no frame
// before it is called so.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/harness.h"

namespace qd {
namespace {

// One offscreen run of `frames` frames on a fresh record, with its last frame written to `png`.
std::string TimedRun(const test::TempDir& dir, int frames, const std::filesystem::path& png, int* status) {
    return test::Run("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(QUADRILLE_BINARY) +
                         "' --timing --seed 1 --data-dir '" +
                         (dir / ("data" + std::to_string(frames))).string() + "' --frames " +
                         std::to_string(frames) + " --screenshot '" + png.string() + "'",
                     status);
}

TEST(StartTiming, TheReportedStartScreenIsTheSettledOne) {
    test::TempDir dir;
    int complete = 0;
    for (int frames = 1; frames <= 10 && !complete; ++frames) {
        int status = -1;
        const std::string out = TimedRun(dir, frames, dir / ("f" + std::to_string(frames) + ".png"), &status);
        ASSERT_EQ(status, 0) << out;
        ASSERT_NE(out.find("timing: first frame "), std::string::npos) << out;
        if (out.find("timing: start screen ") != std::string::npos) complete = frames;
    }
    ASSERT_GT(complete, 0) << "no start screen within 10 frames";
    int status = -1;
    TimedRun(dir, complete + 60, dir / "settled.png", &status);
    ASSERT_EQ(status, 0);
    auto md5 = [&](const std::string& name) { return test::Run("md5sum < '" + (dir / name).string() + "'"); };
    EXPECT_EQ(md5("f" + std::to_string(complete) + ".png"), md5("settled.png"));
    // reported no later than it was so
    if (complete > 1) {
        EXPECT_NE(md5("f" + std::to_string(complete - 1) + ".png"), md5("settled.png"));
    }
}

}  // namespace
}  // namespace qd
