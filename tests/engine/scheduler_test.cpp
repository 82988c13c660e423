// Frame waits, delays, timers and tasks on the game clock (scaled) and the real-time clock.
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/harness.h"

namespace qd {
namespace {

TEST(Scheduler, ScaledTimersStopAtTimeScaleZeroWhileRealTimersRun) {
    test::Harness h;
    Engine& e = h.engine();
    std::vector<std::string> fired;
    e.scheduler.After(1.0, [&] { fired.push_back("game1s@" + std::to_string(e.clock.frameCount())); });
    e.scheduler.After(
        1.0, [&] { fired.push_back("real1s@" + std::to_string(e.clock.frameCount())); }, TimeDomain::Real);
    int repeats = 0;
    // Runs on real time, so it keeps going at time scale 0: 120 frames of 1/60 s are 2 s, hence 4
    // repeats.
    e.scheduler.Every(
        0.5, [&] { ++repeats; }, TimeDomain::Real);
    e.clock.timeScale = 0;
    h.Step(120);
    EXPECT_EQ(fired, (std::vector<std::string>{"real1s@60"}));
    EXPECT_EQ(repeats, 4);
    EXPECT_DOUBLE_EQ(e.clock.time(), 0.0);
    e.clock.timeScale = 2;
    // 29 frames at double speed are 29/30 of a game second, one frame short of the timer.
    h.Step(29);
    EXPECT_EQ(fired.size(), 1u);
    h.Step(1);  // 30 frames at double speed make one game second
    EXPECT_EQ(fired.back(), "game1s@150");
    // By frame 150, 2.5 real seconds have passed; the time scale of 2 has no effect on this timer.
    EXPECT_EQ(repeats, 5);
}

TEST(Scheduler, WaitsResumeOnTheFrameTheirTimeIsReachedAndNeverInTheSameStep) {
    test::Harness h;
    Engine& e = h.engine();
    std::vector<uint64_t> frames;
    // The lambda is kept in a variable because a coroutine reaches its captures through the lambda
    // object, which must outlive the suspended task.
    auto task = [&]() -> Task {
        frames.push_back(e.clock.frameCount());
        co_await NextFrame();
        frames.push_back(e.clock.frameCount());
        co_await Seconds(0);
        frames.push_back(e.clock.frameCount());
        co_await Seconds(1.5);  // 90 frames of 1/60 s
        frames.push_back(e.clock.frameCount());
        co_await RealSeconds(0.5);
        frames.push_back(e.clock.frameCount());
    };
    h.Step();  // frame 1
    const TaskId id = e.scheduler.Start(task(), "waits");
    EXPECT_EQ(frames, (std::vector<uint64_t>{1}));
    h.Step(200);
    // Start runs the task at once up to its first wait, in frame 1. NextFrame gives 2, a wait of
    // zero seconds still takes a frame and gives 3, then 90 frames lead to 93 and 30 more to 123.
    EXPECT_EQ(frames, (std::vector<uint64_t>{1, 2, 3, 93, 123}));
    EXPECT_FALSE(e.scheduler.IsRunning(id));
}

// Throws only after its wait, so the exception has to travel from a resumed child to the parent
// suspended on it. The log is held by reference and must outlive the task.
Task Child(std::vector<std::string>& log, bool fail) {
    log.push_back("child start");
    co_await NextFrame();
    if (fail) throw std::runtime_error("step broke");
    log.push_back("child end");
}

TEST(Scheduler, AwaitedTasksRunInOrderAndTheirExceptionsReachTheAwaiter) {
    test::Harness h;
    std::vector<std::string> log;
    auto parent = [&](bool fail) -> Task {
        log.push_back("parent start");
        try {
            co_await Child(log, fail);
        } catch (const std::exception& ex) {
            log.push_back(std::string("caught ") + ex.what());
        }
        log.push_back("parent end");
    };
    h.engine().scheduler.Start(parent(false));
    h.Step(2);
    h.engine().scheduler.Start(parent(true));
    h.Step(2);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent start", "child start", "child end", "parent end",
                                        "parent start", "child start", "caught step broke", "parent end"}));
}

TEST(Scheduler, AnEscapingExceptionEndsTheTaskWithOneErrorLine) {
    test::Harness h;
    log::Capture capture;
    std::string reported;
    h.engine().scheduler.onTaskError = [&](const std::string& name, const std::string& what) {
        reported = name + ": " + what;
    };
    auto bad = []() -> Task {
        co_await NextFrame();
        throw std::runtime_error("no tables");
    };
    h.engine().scheduler.Start(bad(), "start-up");
    h.Step(3);
    EXPECT_EQ(reported, "start-up: no tables");
    // The error line is logged even though a handler is set, and only once.
    ASSERT_EQ(capture.Errors().size(), 1u);
    EXPECT_NE(capture.Errors()[0].find("start-up"), std::string::npos);
    EXPECT_EQ(h.engine().scheduler.RunningTasks(), 0u);
}

TEST(Scheduler, StoppedAndOrphanedTasksNeverResume) {
    test::Harness h;
    int ticks = 0;
    auto forever = [&]() -> Task {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    };
    const TaskId stopped = h.engine().scheduler.Start(forever());
    h.Step(2);
    h.engine().scheduler.Stop(stopped);
    // Start already ran the first tick, so the test compares with a count taken here and not with
    // a fixed number.
    const int afterStop = ticks;
    h.Step(2);
    EXPECT_EQ(ticks, afterStop);

    Node* owner = h.scene().CreateNode("effect");
    // The third argument ties the task to a node; when the node is gone, the task is dropped.
    h.engine().scheduler.Start(forever(), "owned", owner);
    owner->Destroy();
    h.Step(1);
    // Destruction waits for the end of the frame, so the count is taken after that step, when the
    // owner is gone.
    const int afterDestroy = ticks;
    h.Step(3);
    EXPECT_EQ(ticks, afterDestroy);
    EXPECT_EQ(h.engine().scheduler.RunningTasks(), 0u);
}

TEST(Scheduler, CancelledTimersDoNotFireAndCancellingFromATimerIsSafe) {
    test::Harness h;
    auto& s = h.engine().scheduler;
    int a = 0, b = 0;
    // Declared ahead of the first callback, which captures it by reference and reads it only when
    // it fires, after the real id has been assigned.
    TimerId tb = 0;
    s.After(0.1, [&] {
        ++a;
        s.Cancel(tb);
    });
    // Due at the same moment as the timer above, which fires first and cancels it, so a timer
    // already due must still honour a cancellation.
    tb = s.After(0.1, [&] { ++b; });
    const TimerId tc = s.After(0.05, [&] { ++b; });
    s.Cancel(tc);
    h.Step(30);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(s.IsPending(tb));
}

// The step's lists outlive a step; what a step takes must still go with it, and a step run from
// inside a step (a timer that steps the scheduler) must leave the outer step's work alone.
TEST(Scheduler, AStepLetsGoOfWhatItTookAndMayRunInsideAnother) {
    test::Harness h;
    Engine& e = h.engine();
    auto held = std::make_shared<int>(0);
    std::vector<std::string> log;
    auto waiter = [&]() -> Task {
        auto until = WaitUntil([held] { return *held > 0; });
        co_await until;
        log.push_back("until");
    };
    e.scheduler.Start(waiter());
    h.Step();
    *held = 1;
    h.Step();
    EXPECT_EQ(held.use_count(), 1) << "the predicate went with the step that resumed its task";

    auto counting = [&](std::string name) -> Task {
        for (int i = 0; i < 2; ++i) {
            co_await Seconds(0);
            log.push_back(name + std::to_string(i));
        }
    };
    e.scheduler.Start(counting("a"));
    e.scheduler.Start(counting("b"));
    e.scheduler.After(0, [&] {
        log.push_back("timer");
        e.scheduler.Update();  // nothing of this frame's step is due again inside it
    });
    h.Step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"until", "a0", "b0", "timer", "a1", "b1"}));
}

}  // namespace
}  // namespace qd
