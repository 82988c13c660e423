// The game loop: one frame's steps in their order, and the pause and quit paths.
#include "game/game_loop.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/files.h"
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

TEST(GameLoop, APauseHoldsTheClocksTasksTweensAndSoundUntilTheResume) {
    test::Harness h;
    Engine& e = h.engine();
    int fired = 0, tweened = 0;
    e.scheduler.After(0.1, [&] { ++fired; });
    e.scheduler.After(
        0.1, [&] { ++fired; }, TimeDomain::Real);
    e.tweens.Play(tween::Value(
        10, [&](float) { ++tweened; }, h.scene().CreateNode("moving")));
    h.platform().QueuePause();
    h.Step();  // the frame that hears the pause has run its clock already
    const double game = e.clock.time(), real = e.clock.realtime();
    const int tweenedBefore = tweened;
    h.Step(30);
    EXPECT_TRUE(h.loop().paused());
    EXPECT_EQ(e.clock.time(), game);
    EXPECT_EQ(e.clock.realtime(), real);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(tweened, tweenedBefore);
    EXPECT_TRUE(h.platform().sound.paused());
    h.platform().QueueResume();
    h.Step(10);
    EXPECT_FALSE(h.platform().sound.paused());
    EXPECT_NEAR(e.clock.time(), game + 10.0 / 60, 1e-9) << "time goes on from where it stopped";
    EXPECT_EQ(fired, 2);
    EXPECT_GT(tweened, tweenedBefore);
}

// A headless backend whose window keeps its state, as a desktop window does.
struct WindowedPlatform : HeadlessPlatform {
    struct Window : WindowControl {
        ScreenInfo size{540, 960};
        bool fullscreen = false;
        std::vector<WindowState> restored;
        ScreenInfo Size() const override { return size; }
        bool Resize(int w, int h) override {
            size = {w, h};
            return true;
        }
        std::optional<WindowState> State() const override {
            return WindowState{size.width, size.height, fullscreen};
        }
        void Restore(const WindowState& s) override { restored.push_back(s); }
    } win;
    WindowControl* window() override { return &win; }
};

TEST(GameLoop, TheWindowStateIsWrittenAtTheQuitAndRestoredAtTheNextStart) {
    test::TempDir data;
    {
        WindowedPlatform device;
        GameContext context({.dataDir = data.path()});
        GameLoop loop(context, device);
        EXPECT_TRUE(device.win.restored.empty()) << "a first start has nothing to restore";
        device.win.size = {900, 700};
        device.win.fullscreen = true;
        loop.Quit();
    }
    const std::string saved = test::Run("jq -r '.Window' '" + (data / "prefs.json").string() + "'");
    EXPECT_EQ(saved, "{\"width\":900,\"height\":700,\"fullscreen\":true}\n");
    {
        WindowedPlatform device;
        GameContext context({.dataDir = data.path()});
        GameLoop loop(context, device);
        ASSERT_EQ(device.win.restored.size(), 1u);
        EXPECT_EQ(device.win.restored[0].width, 900);
        EXPECT_EQ(device.win.restored[0].height, 700);
        EXPECT_TRUE(device.win.restored[0].fullscreen);
    }
    {
        WindowedPlatform device;
        GameContext context({.dataDir = data.path()});
        context.engine().prefs.SetString(GameLoop::kWindowKey, "{\"width\": \"wide\"}");
        log::Capture capture;
        GameLoop loop(context, device);
        EXPECT_TRUE(device.win.restored.empty()) << "an unreadable state is left alone";
        EXPECT_TRUE(capture.Contains("unreadable"));
    }
}

}  // namespace
}  // namespace qd
