// Level targets from the level table (parsing and its repairs, which target an item counts for,
// winning once) and the effect player (pooled copies, magnet turns, coin-flight timing).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "framework/resources/obj_pool.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/gameplay_fixture_game.h"
#include "services/analytics_log.h"

namespace qd {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Feeds hand-written level rows and pictures through the real level manager, then reads back the
// targets, logs, events and effect pools they produce. Targets flattens one level's entry into
// pairs in the container's own order, so the table cases can check order as well as counts; a
// level without an entry gives an empty list. The effect cases read a pool's using count around a
// played effect and advance game time by steps or waits to see when copies go out and come back.
std::vector<std::pair<ItemType, int>> Targets(int level) {
    std::vector<std::pair<ItemType, int>> out;
    auto& data = LevelMgr::Instance().CurrentLevelData();
    auto it = data.find(level);
    if (it == data.end()) return out;
    for (auto& [t, n] : it->second.m_levelTargets) out.emplace_back(t, n);
    return out;
}

// A condition is a list of type,count pairs, so "4,10,3,5" gives Star 10 and NormalIce2 5. An odd
// number of pieces drops the level, a repeated type keeps its first count, and an unreadable type
// or count becomes Normal or 1: "x,2,4,y" gives Normal 2 and Star 1.
TEST(LevelTable, ConditionsBecomeOrderedTargetsAndBadRowsAreRepairedOrLeftOut) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,10,3,5");
    content.tables.LevelData.push_back({1, 2, "4,10,3", "", 1});
    content.tables.LevelData.push_back({1, 3, "4,10,4,5", "", 1});
    content.tables.LevelData.push_back({1, 4, "", "", 1});
    content.tables.LevelData.push_back({1, 5, "x,2,4,y", "", 1});
    content.tables.LevelData.push_back({1, 6, "14,3", "14,x,16", 1});
    content.tables.LevelData.push_back({1, 7, "3,1,7,2", "", 1});
    test::Game game(content, {1, 1, 1});
    test::Logs logs;
    LevelMgr& levels = LevelMgr::Instance();
    // Loads the table explicitly once logs exists, so the messages counted below come from this
    // pass over the rows.
    levels.LoadLevelData();
    EXPECT_EQ(levels.TotalLevelCount(), 7) << "every row counts, valid or not";
    EXPECT_THAT(Targets(1), ElementsAre(Pair(ItemType::Star, 10), Pair(ItemType::NormalIce2, 5)));
    EXPECT_FALSE(levels.CurrentLevelData().contains(2));
    EXPECT_EQ(logs.Count("胜利条件配置表错误请检查 2"), 1u);
    EXPECT_THAT(Targets(3), ElementsAre(Pair(ItemType::Star, 10)));
    EXPECT_EQ(logs.Count("重复的目标数据在3 Star"), 1u);
    EXPECT_FALSE(levels.CurrentLevelData().contains(4)) << "an empty condition is one piece";
    EXPECT_THAT(Targets(5), ElementsAre(Pair(ItemType::Normal, 2), Pair(ItemType::Star, 1)));
    EXPECT_EQ(logs.Count("解析块错误5"), 1u);
    EXPECT_EQ(logs.Count("解析块数量错误5"), 1u);
    EXPECT_THAT(levels.CurrentLevelData().at(6).colSorts,
                ElementsAre(ItemType::ColorPurple, ItemType::ColorPurple, ItemType::ColorOrange));
    EXPECT_EQ(logs.Count("解析颜色顺序错误6"), 1u);
    EXPECT_THAT(Targets(7), ElementsAre(Pair(ItemType::NormalIce2, 1), Pair(ItemType::Magnet, 2)));
}

TEST(LevelTable, IceIsBookedAsNormalIce2AndColoursAsTheColourShown) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "2,1,13,1", "15,16");
    test::Game game(content, {1, 1, 1});
    LevelMgr& levels = LevelMgr::Instance();
    const BoardModel& cells = game.board().Cells();
    EXPECT_EQ(cells.TargetOf(ItemType::NormalIce), ItemType::NormalIce2);
    EXPECT_FALSE(levels.HasTarget(ItemType::NormalIce2));
    EXPECT_EQ(cells.TargetOf(ItemType::Color), ItemType::ColorGreen);
    EXPECT_FALSE(levels.HasTarget(ItemType::ColorGreen));
    levels.GainTarget(cells.TargetOf(ItemType::NormalIce), 1);
    levels.GainTarget(cells.TargetOf(ItemType::Color), 1);
    EXPECT_EQ(game.Target(ItemType::NormalIce), 1) << "never collected";
    EXPECT_EQ(game.Target(ItemType::Color), 1);
    EXPECT_FALSE(game.board().GameFinished());
}

TEST(LevelTable, AClearingCollectingMoreThanNeededWinsOnce) {
    test::Content content;
    std::vector<std::string> pic(9, ".........");
    // Three stars and one open cell in the last row: filling it clears all three at once against a
    // target of two, so the remaining count must stop at 0 rather than go to -1.
    pic[8] = "*#*#*###.";
    content.Level(1, pic, "4,2");
    test::Game game(content, {1, 1, 1});
    game.Drop(0, 8);
    EXPECT_EQ(game.Target(ItemType::Star), 0);
    EXPECT_TRUE(game.board().GameFinished());
    int finishes = 0;
    // The comparison adds 1 for each matching event, so a second win triggered by the third star
    // would show up as 2.
    for (auto& e : AnalyticsLog::Instance().events()) finishes += e.name == "s_stage_finish";
    EXPECT_EQ(finishes, 1);
    EXPECT_THAT(game.events, ElementsAre("item Star", "item Star", "item Star", "coins 1"))
        << "the sequence finishes its kill set and pays after the win";
}

// ---- effects

TEST(LevelTable, AWinsStarsComeFromItsPlacementsAgainstThePar) {
    struct Case {
        int placements, par, stars;
    } cases[] = {{1, 10, 3}, {10, 10, 3}, {11, 10, 2}, {15, 10, 2}, {16, 10, 1}, {200, 10, 1},
                 {40, 0, 3}, {41, 0, 2},  {60, 0, 2},  {61, 0, 1},  {7, 5, 2},   {8, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(LevelMgr::StarsFor(c.placements, c.par), c.stars) << c.placements << " against " << c.par;
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    content.tables.LevelData.push_back({1, 2, "4,1", "", 1, 25});
    test::Game game(content, {1, 1, 1});
    EXPECT_EQ(LevelMgr::Instance().ParOf(1), LevelDataDefine::kDefaultPar) << "a row without a par";
    EXPECT_EQ(LevelMgr::Instance().ParOf(2), 25);
    PlayerDataMgr& progress = PlayerDataMgr::Instance();
    progress.RecordStars(2, 2);
    progress.RecordStars(2, 1);
    EXPECT_EQ(progress.BestStars(2), 2) << "the best win is kept";
    progress.RecordStars(2, 3);
    EXPECT_EQ(progress.BestStars(2), 3);
    EXPECT_EQ(progress.BestStars(1), 0);
}

TEST(Effects, MagnetRowAndColumnShareOnePoolTurnedAgainstEachOther) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("Magnet");
    ASSERT_NE(pool, nullptr);
    // A baseline rather than an assumed zero, because the checks below are about the two copies
    // added here.
    const int before = pool->UsingCount();
    EffFlyMgr::PlayEff(EffFlyMgr::MagnetEffPoolName, {1, 2, 0}, 2);
    EffFlyMgr::PlayEff(EffFlyMgr::MagnetEffPoolName2, {3, 4, 0}, 2);
    game.h().Step();
    ASSERT_EQ(pool->UsingCount(), before + 2);
    std::vector<std::pair<float, float>> shown;  // (x, rotation)
    // An entry in the using list can refer to no node, hence the null test before it is read.
    for (auto& ref : pool->m_UsingList)
        if (Node* n = ref.get()) {
            shown.emplace_back(n->position().x, n->localRotation());
            EXPECT_TRUE(n->GetComponent<ParticleSystem>()->IsPlaying());
        }
    // Sorting by x makes the result independent of the pool's order: the copy at x 1 is the first
    // effect, turned by -90, and the one at x 3 is the second, unturned.
    std::sort(shown.begin(), shown.end());
    EXPECT_THAT(shown, ElementsAre(Pair(1.0f, -90.0f), Pair(3.0f, 0.0f)));
    // The two waits bracket the 2 s lifetime: about 1.9 s in, both copies are still out, and about
    // 2.1 s in, both are back.
    game.h().Wait(1.9);
    EXPECT_EQ(pool->UsingCount(), before + 2);
    game.h().Wait(0.2);
    EXPECT_EQ(pool->UsingCount(), before) << "handed back after 2 s of game time";
}

// The requested position {5, 5, 0} must have no effect on this pool: the copy keeps the local
// position of its template.
TEST(Effects, TheVictoryBurstStaysWhereItsTemplatePlacesIt) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("victory");
    ASSERT_NE(pool, nullptr);
    EffFlyMgr::PlayEff(EffFlyMgr::VictoryEffPoolName, {5, 5, 0}, 5);
    game.h().Step();
    ASSERT_EQ(pool->UsingCount(), 1);
    EXPECT_EQ(pool->m_UsingList[0].get()->localPosition(), pool->m_Template->localPosition());
}

TEST(Effects, AFiveCoinFlightLandsEachCoinASecondAfterItLeavesAndCompletesAtTwoSeconds) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    Engine& e = game.h().engine();
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("CoinItem");
    ASSERT_NE(pool, nullptr);
    const double start = e.clock.time();
    std::vector<double> landed;
    double completed = -1;
    std::vector<int> inFlight;  // coins out of the pool, frame by frame
    // Both callbacks capture locals by reference, so the loop below has to outlast the flight: 150
    // frames are 2.5 s and completion is due at 2 s.
    EffFlyMgr::OnMoveToTargetPos(
        EffFlyMgr::CointItemPoolName, 5, {0, 0, 0}, {2, 6, 0},
        [&] { landed.push_back(e.clock.time() - start); }, [&] { completed = e.clock.time() - start; });
    for (int f = 0; f < 150; ++f) {
        inFlight.push_back(pool->UsingCount());
        game.h().Step();
    }
    const double frame = 1.0 / 60;
    ASSERT_EQ(landed.size(), 5u);
    // Coin k leaves at 0.1 * k and flies for 1 s, so coin 3 lands at 1.3 s. The tolerance of two
    // frames, about 0.033 s, is smaller than the 0.1 s gap, so a coin landing in its neighbour's
    // place fails.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(landed[static_cast<size_t>(k)], 0.1 * k + 1, 2 * frame) << k;
    EXPECT_NEAR(completed, 2.0, 2 * frame);
    // The last coin leaves at 0.4 s, before the first lands at 1 s, so all five are out together
    // at some frame.
    EXPECT_EQ(*std::max_element(inFlight.begin(), inFlight.end()), 5);
    EXPECT_EQ(pool->UsingCount(), 0) << "every coin is back in its pool";
}

// With a count of zero the completion callback stays silent too, so a caller can't rely on it to
// continue after an empty flight. The 3 s wait is longer than the 2 s a real flight takes, which
// leaves time for a late call to show.
TEST(Effects, AFlightOfNoCoinsTakesNoCopyAndCallsNothing) {
    test::Content content;
    content.Level(1, std::vector<std::string>(9, "........."), "4,1");
    test::Game game(content, {1, 1, 1});
    ObjectPool* pool = ObjPoolManager::Instance().FindPool("CoinItem");
    ASSERT_NE(pool, nullptr);
    int calls = 0;
    EffFlyMgr::OnMoveToTargetPos(
        EffFlyMgr::CointItemPoolName, 0, {0, 0, 0}, {2, 6, 0}, [&] { ++calls; }, [&] { ++calls; });
    game.h().Wait(3);
    EXPECT_EQ(pool->UsingCount(), 0);
    EXPECT_EQ(pool->IdleCount(), 10);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace qd
