// The game context, its singletons and the event hub.
#include "context/context.h"

#include <gtest/gtest.h>

#include "context/event.h"
#include "context/game_response.h"
#include "support/harness.h"

namespace qd {
namespace {

// The value shows which context's instance is being read, and inits counts how often OnInit ran.
struct Counter : Singleton<Counter> {
    int value = 0;
    int inits = 0;
    void OnInit() override { ++inits; }
};

// The scene node made for this singleton takes its name from kName, put in square brackets.
struct Director : SceneSingleton<Director> {
    static constexpr const char* kName = "Director";
    int inits = 0;
    void OnInit() override { ++inits; }
};

TEST(GameContext, EachContextHasItsOwnSingletonsAndNestedOnesRestoreTheOuter) {
    {
        GameContext first;
        Counter::Instance().value = 7;
        EXPECT_EQ(&Counter::Instance(), Counter::InstanceNotAutoCreate());
        {
            GameContext inner;
            // The outer Counter exists at this point but is not visible from the inner context.
            // The next line creates a separate one, which must leave the outer value at 7.
            EXPECT_EQ(Counter::InstanceNotAutoCreate(), nullptr);
            EXPECT_EQ(Counter::Instance().value, 0);
        }
        EXPECT_EQ(Counter::Instance().value, 7);
    }
    // The first context has ended, so its Counter must be gone and a new one must start from 0.
    GameContext fresh;
    EXPECT_EQ(Counter::InstanceNotAutoCreate(), nullptr);
    EXPECT_EQ(Counter::Instance().value, 0);
}

TEST(GameContext, InitRunsOnInitOnce) {
    GameContext ctx;
    Counter::Instance().Init();
    Counter::Instance().Init();
    EXPECT_EQ(Counter::Instance().inits, 1);
    Director::Instance().Init();
    Director::Instance().Init();
    EXPECT_EQ(Director::Instance().inits, 1);
}

TEST(SceneSingleton, IsCreatedOnANamedNodeOrFoundInTheScene) {
    {
        GameContext ctx;
        EXPECT_EQ(Director::InstanceNotAutoCreate(), nullptr);
        Director& d = Director::Instance();
        EXPECT_EQ(d.node()->name, "[Director]");
        EXPECT_EQ(ctx.engine().scene.Find("[Director]"), d.node());
        EXPECT_EQ(&Director::Instance(), &d);
        // Destroying its node ends the instance; the next access makes a new one.
        d.node()->Destroy();
        // The flush carries out the pending destroy, so it has to come before the lookup that
        // expects no instance.
        ctx.engine().scene.FlushDestroyed();
        EXPECT_EQ(Director::InstanceNotAutoCreate(), nullptr);
    }
    GameContext ctx;
    Node* placed = ctx.engine().scene.CreateNode("Flow");
    placed->SetActive(false);
    auto* existing = placed->AddComponent<Director>();
    EXPECT_EQ(&Director::Instance(), existing) << "one already in the scene is used, even inactive";
}

TEST(Event, RaiseCallsSubscribersInOrderAndAddsDuringARaiseWaitForTheNext) {
    Event<int> e;
    e.Raise(1);  // no subscriber: nothing happens
    std::vector<std::string> log;
    // The first handler captures this by reference, because the token it removes is known only
    // after the second Add.
    Event<int>::Token second = 0;
    e.Add([&](int v) {
        log.push_back("a" + std::to_string(v));
        e.Add([&](int w) { log.push_back("late" + std::to_string(w)); });
        e.Remove(second);
    });
    second = e.Add([&](int v) { log.push_back("b" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1"})) << "removed during the raise: not called";
    log.clear();
    // The handler added in the first raise runs now. The one added during this raise waits again,
    // so "late2" appears once; the second Remove names a handler that is already gone and changes
    // nothing.
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "late2"}));
}

TEST(GameResponse, BelongsToTheContext) {
    // The counter outlives both contexts, so a handler carried over into the second one would
    // raise it to 2.
    int calls = 0;
    {
        GameContext ctx;
        GameResponse::Instance().OnCoinUpdate.Add([&] { ++calls; });
        GameResponse::Instance().OnCoinUpdate.Raise();
    }
    GameContext ctx;
    GameResponse::Instance().OnCoinUpdate.Raise();
    EXPECT_EQ(calls, 1) << "a handler of an ended context must never run";
}

}  // namespace
}  // namespace qd
