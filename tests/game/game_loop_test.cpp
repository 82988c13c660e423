// The game loop: one frame's steps in their order, and the pause and quit paths.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include "support/harness.h"

namespace qd {
namespace {

// Checks the frame order by letting every participant write its label into one vector that is
// compared as a whole. Steppers report the script passes, while a timer, a tween and two engine
// hooks report the stages around them. The remaining tests queue platform events or run a fixed
// number of frames and count the notices that subscribers receive.
struct Stepper : ComponentOf<Stepper> {
    const char* TypeName() const override { return "Stepper"; }
    std::vector<std::string>* log = nullptr;
    std::string label;
    int order = 0;
    int ExecutionOrder() const override { return order; }
    void Update() override { log->push_back(label + ".Update"); }
    void LateUpdate() override { log->push_back(label + ".LateUpdate"); }
};

TEST(GameLoop, RunsTheStepsOfAFrameInTheirOrder) {
    test::Harness h;
    Engine& e = h.engine();
    std::vector<std::string> log;
    Node* n = h.scene().CreateNode("scripts");
    // The order is assigned after AddComponent, so the loop must read ExecutionOrder() later than
    // at attachment. Adding screen, windows, board is the reverse of the expected run order, so
    // plain insertion order would fail the test.
    auto add = [&](const char* label, int order) {
        auto* s = n->AddComponent<Stepper>();
        s->log = &log;
        s->label = label;
        s->order = order;
    };
    add("screen", 0);
    add("windows", execution_order::kWindowManager);
    add("board", execution_order::kBoardInput);
    // With no delay the timer still waits for its stage: it fires in the next step, after all
    // Update calls.
    e.scheduler.After(0, [&] { log.push_back("timer"); });
    Node* moving = h.scene().CreateNode("moving");
    e.tweens.Play(tween::Value(
        1, [&](float) { log.push_back("tween"); }, moving));
    e.soundEndOfFrame = [&] { log.push_back("sound"); };
    e.drainMainThread = [&] { log.push_back("drain"); };
    h.Step();
    // Timers and tweens sit between the two script passes, so LateUpdate sees the values they set
    // in the same frame.
    EXPECT_EQ(log, (std::vector<std::string>{"board.Update", "windows.Update", "screen.Update", "timer",
                                             "tween", "board.LateUpdate", "windows.LateUpdate",
                                             "screen.LateUpdate", "sound", "drain"}));
}

TEST(GameLoop, PauseResumeAndQuitReachTheirSubscribersAndQuitRunsOnce) {
    test::Harness h;
    std::vector<std::string> log;
    h.engine().onApplicationPause.push_back([&](bool p) { log.push_back(p ? "pause" : "resume"); });
    h.engine().onApplicationQuit.push_back([&] { log.push_back("quit"); });
    h.platform().QueuePause();
    h.Step();
    h.platform().QueuePause();  // already paused: no second notice
    h.Step();
    h.platform().QueueResume();
    h.Step();
    h.platform().QueueQuit();
    h.Step();
    EXPECT_TRUE(h.loop().quitRequested());
    // Quit was already handled in the step above; this direct call must not notify the subscribers
    // again.
    h.loop().Quit();
    EXPECT_EQ(log, (std::vector<std::string>{"pause", "resume", "quit"}));
}

TEST(GameLoop, RunWithAFrameCountQuitsAsTheAppWould) {
    test::Harness h;
    int quits = 0;
    h.engine().onApplicationQuit.push_back([&] { ++quits; });
    EXPECT_EQ(h.loop().Run(25), 0);
    EXPECT_EQ(h.engine().clock.frameCount(), 25u);
    // Headless time advances by 1/60 s per frame rather than by the wall clock: 25 frames make
    // about 0.4167 s.
    EXPECT_NEAR(h.engine().clock.realtime(), 25.0 / 60.0, 1e-9);
    EXPECT_EQ(quits, 1);
}

}  // namespace
}  // namespace qd
