// The main-thread queue: order, nesting within one drain, and reports from other threads.
#include "services/main_thread_dispatcher.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "services/service_world.h"

namespace qd {
namespace {

TEST(MainThreadDispatcher, RunsActionsInOrderAndNestedOnesInTheSameFrame) {
    test::ServiceWorld world;
    MainThreadDispatcher& d = MainThreadDispatcher::Instance();
    std::vector<std::string> ran;
    d.Enqueue([&] {
        ran.push_back("a");
        // A nested enqueue takes the lock again: it must not deadlock, and runs this frame.
        d.Enqueue([&] { ran.push_back("nested"); });
    });
    d.Enqueue([&] { ran.push_back("b"); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame's drain";
    world.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "nested"}));
    world.Frame();
    EXPECT_EQ(ran.size(), 3u);
}

TEST(MainThreadDispatcher, AnActionFromAnotherThreadRunsOnTheMainThreadAtTheNextFrame) {
    test::ServiceWorld world;
    auto queue = MainThreadDispatcher::Instance().queue();
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    int runs = 0;
    std::thread([&] {
        queue->Enqueue([&] {
            ranOn = std::this_thread::get_id();
            ++runs;
        });
    }).join();
    EXPECT_EQ(runs, 0);
    world.Frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, mainId);
}

Task CountOnce(int* runs) {
    ++*runs;
    co_return;
}

TEST(MainThreadDispatcher, DelayedActionAndRoutineWaitTheirGameSeconds) {
    test::ServiceWorld world;
    int actionRuns = 0, routineRuns = 0;
    MainThreadDispatcher::Instance().Enqueue([&] { ++actionRuns; }, 0.5f);
    MainThreadDispatcher::Instance().EnqueueRoutine([&] { return CountOnce(&routineRuns); }, 0.5f);
    world.RunFor(0.4);
    EXPECT_EQ(actionRuns, 0);
    EXPECT_EQ(routineRuns, 0);
    world.RunFor(0.2);
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(routineRuns, 1);
}

}  // namespace
}  // namespace qd
