// Object pools: holder nodes, the "(Clone)" name rule, growth and bounds, and what Push refuses.
#include "framework/resources/obj_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/game_fixture.h"
#include "framework/resources/resource_manager.h"

namespace qd {
namespace {

using qd::testing::HeadlessGame;
using qd::testing::TempAssets;

// A template whose root is named differently from its file: pools go by the file name.
constexpr const char* kCoin = R"({"name": "SomethingElse", "children": [{"name": "Shine"}]})";

// Runs the object pools inside a real headless game whose asset folder holds a single template.
// PoolHelper takes a template path and passes the work to the pool named after the file, which
// ObjPoolManager keeps and whose copies start under a holder node in the scene. A copy is either
// idle, inactive under that holder, or in use, active and free to be moved by its user. Pop turns
// idle into used and makes copies when none is idle; Push goes the other way.
struct PoolTest : ::testing::Test {
    PoolTest() {
        assets.Write("GamePrefabs/CoinItem.json", kCoin);
        // Built in place here and not as a plain member, so that the template is on disk before
        // the game starts.
        game.emplace(assets.dir());
    }
    Node* Holder() { return game->engine().scene.Find("[ObjPools]/pool_CoinItem"); }

    // Declared before the game, so it is destroyed after it and the folder outlasts its reader.
    TempAssets assets;
    std::optional<qd::testing::HeadlessGame> game;
};

TEST_F(PoolTest, PreLoadMakesIdleCopiesUnderTheHolderOnce) {
    PoolHelper::PreLoad("GamePrefabs/CoinItem", 10);
    // The second call finds the ten copies already there and adds none; otherwise the holder would
    // have twenty children.
    PoolHelper::PreLoad("GamePrefabs/CoinItem", 10);
    ASSERT_NE(Holder(), nullptr);
    ASSERT_EQ(Holder()->ChildCount(), 10u);
    for (auto& copy : Holder()->children()) {
        EXPECT_EQ(copy->name, "CoinItem(Clone)");
        EXPECT_FALSE(copy->activeSelf());
        EXPECT_NE(copy->Find("Shine"), nullptr);
    }
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("CoinItem");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->IdleCount(), 10);
    // The defaults: grow by one copy at a time, and a maximum of 0 means no bound.
    EXPECT_EQ(pool->m_IncreaseCount, 1);
    EXPECT_EQ(pool->m_MaxCount, 0);
}

TEST_F(PoolTest, PoppingFromAnEmptyPoolMakesExactlyOneCopy) {
    Node* a = PoolHelper::Pop("GamePrefabs/CoinItem");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->activeSelf());
    // A popped copy stays under the holder until its user moves it.
    EXPECT_EQ(a->parent(), Holder());
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("CoinItem");
    EXPECT_EQ(pool->Count(), 1);
    // The first copy is still out, so the pool has to grow again.
    Node* b = PoolHelper::Pop("GamePrefabs/CoinItem");
    EXPECT_NE(b, a);
    EXPECT_EQ(pool->Count(), 2);
    EXPECT_EQ(pool->IdleCount(), 0);
    EXPECT_EQ(pool->UsingCount(), 2);
}

TEST_F(PoolTest, PushTakesBackItsOwnCopyOnceEvenWithoutTheSuffix) {
    Node* plain = PoolHelper::Pop("GamePrefabs/CoinItem");
    EXPECT_TRUE(PoolHelper::Push(plain)) << plain->name;
    Node* target = game->engine().scene.CreateNode("Flight");
    // This is the node just pushed back, not a second one, which is why the count at the end is 1.
    Node* copy = PoolHelper::Pop("GamePrefabs/CoinItem");
    copy->SetParent(target);
    copy->name = "CoinItem";  // lost its "(Clone)"
    EXPECT_TRUE(PoolHelper::Push(copy));
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->parent(), Holder());
    // Accepting it twice would list one node as idle twice, and two later pops would share it.
    EXPECT_FALSE(PoolHelper::Push(copy)) << "a second push";
    EXPECT_EQ(PoolHelper::Pop("GamePrefabs/CoinItem"), copy) << "reused, not a new copy";
    EXPECT_EQ(ObjPoolManager::Instance().FindPool("CoinItem")->Count(), 1);
}

TEST_F(PoolTest, PushRefusesWhatNoPoolHandedOut) {
    PoolHelper::PreLoad("GamePrefabs/CoinItem", 1);
    Node* idle = Holder()->GetChild(0);
    // It bears the name of a pooled copy but was not made by the pool, so the name alone must not
    // get it in.
    Node* stranger = game->engine().scene.CreateNode("CoinItem(Clone)");
    Node* renamed = PoolHelper::Pop("GamePrefabs/CoinItem");
    // No pool goes by this name, so the copy is refused although it came from one, and it stays
    // active.
    renamed->name = "Coin";
    EXPECT_FALSE(PoolHelper::Push(nullptr));
    EXPECT_FALSE(PoolHelper::Push(idle));
    EXPECT_FALSE(PoolHelper::Push(stranger));
    EXPECT_FALSE(PoolHelper::Push(renamed));
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_EQ(stranger->parent(), &game->engine().scene.root()) << "left untouched";
    EXPECT_TRUE(renamed->activeSelf());
}

TEST(Pool, PushWithoutAPoolManagerIsFalseAndMakesNone) {
    HeadlessGame game;
    Node* n = game.engine().scene.CreateNode("CoinItem(Clone)");
    EXPECT_FALSE(PoolHelper::Push(n));
    // Looks the manager up without making it; Instance() would create one here and spoil the
    // check.
    EXPECT_EQ(ObjPoolManager::InstanceNotAutoCreate(), nullptr);
}

TEST_F(PoolTest, AMissingTemplateMakesNoPool) {
    const auto level = log::Get().level();
    // Lowered so that the capture also sees messages below the usual level; the old level is put
    // back at the end.
    log::SetLevel(spdlog::level::debug);
    log::Capture capture;
    EXPECT_EQ(PoolHelper::Pop("GamePrefabs/Nothing"), nullptr);
    PoolHelper::PreLoad("GamePrefabs/Nothing", 5);
    EXPECT_TRUE(ObjPoolManager::Instance().m_PoolDic.empty());
    EXPECT_TRUE(capture.Contains("the template \"GamePrefabs/Nothing\" is missing"));
    // Pop and PreLoad both asked for the missing file, yet the failure is logged as an error once.
    EXPECT_EQ(capture.Errors().size(), 1u) << "one error line for the missing asset";
    log::SetLevel(level);
}

TEST_F(PoolTest, GrowthFollowsTheIncreaseCountAndTheBound) {
    struct Case {
        int increase, max, pops;
        int expectCount, expectPopped;
    };
    // increase below 1 never grows; a bound caps growth and then Pop answers none.
    for (const Case& c : {Case{1, 0, 3, 3, 3}, Case{3, 0, 1, 3, 1}, Case{3, 4, 5, 4, 4}, Case{1, 2, 3, 2, 2},
                          Case{0, 0, 2, 0, 0}, Case{-2, 0, 1, 0, 0}}) {
        auto tmpl = ResourceManager::Instance().LoadShared<Node>("GamePrefabs/CoinItem");
        Node* holder = game->engine().scene.CreateNode("holder");
        // Built directly, without the manager, on a holder of its own, so the child count is that
        // of this pool alone. With 3/4 and five pops, the first pop makes three copies, the fourth
        // adds just one to reach the bound, and the fifth gets null: count 4, popped 4.
        ObjectPool pool(tmpl, holder, c.increase, c.max);
        int popped = 0;
        for (int i = 0; i < c.pops; ++i) popped += pool.Pop() != nullptr;
        EXPECT_EQ(pool.Count(), c.expectCount) << c.increase << "/" << c.max;
        EXPECT_EQ(popped, c.expectPopped) << c.increase << "/" << c.max;
        EXPECT_EQ(static_cast<int>(holder->ChildCount()), c.expectCount);
    }
}

TEST_F(PoolTest, ACopyDestroyedElsewhereLeavesThePool) {
    Node* a = PoolHelper::Pop("GamePrefabs/CoinItem");
    a->Destroy();
    game->Frames(1);
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("CoinItem");
    EXPECT_EQ(pool->Count(), 0);
    // The pool must build a new copy here and not hand out the destroyed one.
    EXPECT_NE(PoolHelper::Pop("GamePrefabs/CoinItem"), nullptr);
    EXPECT_EQ(pool->Count(), 1);
}

}  // namespace
}  // namespace qd
