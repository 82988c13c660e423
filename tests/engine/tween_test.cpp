// Tweens: end values, timing on game time, easing curves, sequences and killing.
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

// Checks the easing curves as plain functions, then runs tweens on a harness and reads the results
// back from the nodes. Each tween test hands its tweens to the engine's tween list with Play and
// moves time on with Step, where 60 frames make one second of game time. Nothing moves between
// steps, so the frame counts decide exactly which tweens have started, finished or called back.
TEST(Easing, CurvesStartAtZeroEndAtOneAndBackOvershoots) {
    // The loop casts plain integers, so it relies on the curves being numbered without gaps from 0
    // and on InOutBounce being the last.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_FLOAT_EQ(Evaluate(e, 0), 0) << i;
        EXPECT_FLOAT_EQ(Evaluate(e, 1), 1) << i;
        EXPECT_FLOAT_EQ(Evaluate(e, -1), 0) << i;
        EXPECT_FLOAT_EQ(Evaluate(e, 2), 1) << i;
    }
    // Time is clamped to 0..1 but the result is not: a Back curve may leave that range on the way.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    Ease parsed;
    ASSERT_TRUE(ParseEase("OutBack", &parsed));
    EXPECT_EQ(parsed, Ease::OutBack);
    EXPECT_FALSE(ParseEase("outback", &parsed));
}

TEST(Tweens, ReachExactEndValuesAfterTheirDurationAndDelay) {
    test::Harness h;
    Node* n = h.scene().CreateNode("piece");
    auto* sr = n->AddComponent<SpriteRenderer>();
    bool done = false;
    h.engine().tweens.Play(
        tween::LocalMove(n, {3, 4, 0}, 0.5).SetEase(Ease::OutBack).OnComplete([&] { done = true; }));
    // Starts at 0.25 s and runs for 0.25 s, so it ends in the same frame as the move.
    h.engine().tweens.Play(tween::Scale(n, 0.65f, 0.25).SetDelay(0.25));
    h.engine().tweens.Play(tween::Fade(n, 0.0f, 1.0).SetEase(Ease::Linear));
    h.Step(15);  // 0.25 s
    EXPECT_EQ(n->localScale(), Vec3::One()) << "a delayed tween has not started";
    EXPECT_NEAR(sr->color.a, 0.75f, 1e-4);
    // 29 frames are 0.483 s, one frame short of the move's end.
    h.Step(14);
    EXPECT_FALSE(done);
    h.Step(1);  // 0.5 s
    EXPECT_TRUE(done);
    EXPECT_EQ(n->localPosition(), (Vec3{3, 4, 0}));
    EXPECT_FLOAT_EQ(n->localScale().x, 0.65f);
    h.Step(30);
    EXPECT_FLOAT_EQ(sr->color.a, 0.0f);
    EXPECT_EQ(h.engine().tweens.Count(), 0u);
}

TEST(Tweens, RunOnGameTimeSoTimeScaleZeroFreezesThem) {
    test::Harness h;
    Node* n = h.scene().CreateNode("n");
    h.engine().tweens.Play(tween::Move(n, {10, 0, 0}, 1.0).SetEase(Ease::Linear));
    h.Step(30);
    h.engine().clock.timeScale = 0;
    h.Step(100);
    EXPECT_NEAR(n->position().x, 5, 1e-4);
    h.engine().clock.timeScale = 1;
    h.Step(30);
    EXPECT_FLOAT_EQ(n->position().x, 10);
}

TEST(Tweens, SequencesChainJoinAndCallBack) {
    test::Harness h;
    Node* n = h.scene().CreateNode("panel");
    n->AddComponent<Image>();
    std::vector<std::string> log;
    Sequence seq(n);
    // Timeline in frames: the move runs to 30 with the fade joined beside it to 15, the callback
    // comes at 30, the interval lasts to 90, and the scale takes 12 more, to 102.
    seq.Append(tween::LocalMove(n, {0, 100, 0}, 0.5))
        .Join(tween::Fade(n, 0.5f, 0.25))
        .AppendCallback([&] { log.push_back("dropped@" + std::to_string(h.engine().clock.frameCount())); })
        .AppendInterval(1.0)
        .Append(tween::Scale(n, 2.0f, 0.2))
        .OnComplete([&] { log.push_back("done@" + std::to_string(h.engine().clock.frameCount())); });
    h.engine().tweens.Play(std::move(seq));
    h.Step(30);
    EXPECT_EQ(n->localPosition().y, 100);
    EXPECT_FLOAT_EQ(n->GetComponent<Image>()->color.a, 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"dropped@30"}));
    h.Step(60);
    EXPECT_EQ(n->localScale().x, 1) << "the scale waits for the interval";
    h.Step(12);
    EXPECT_FLOAT_EQ(n->localScale().x, 2);
    EXPECT_EQ(log.back(), "done@102");
}

TEST(Tweens, KillStopsOrCompletesAndDestroyedTargetsEndSilently) {
    test::Harness h;
    Node* a = h.scene().CreateNode("a");
    Node* b = h.scene().CreateNode("b");
    int completed = 0;
    h.engine().tweens.Play(tween::LocalMove(a, {1, 0, 0}, 1).OnComplete([&] { ++completed; }));
    // Still waiting out its delay when the kill comes; it must go too, or the node would still
    // count as tweening.
    h.engine().tweens.Play(tween::LocalMove(a, {1, 0, 0}, 1).SetDelay(1));
    h.engine().tweens.Play(tween::LocalMove(b, {1, 0, 0}, 1).OnComplete([&] { ++completed; }));
    h.Step(6);
    h.engine().tweens.Kill(a, /*complete=*/true);
    EXPECT_EQ(a->localPosition().x, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.engine().tweens.IsTweening(a));
    // Destroyed 0.1 s into its move. The 120 frames after it would be ample to finish, so an
    // unchanged count shows that its callback was dropped.
    b->Destroy();
    h.Step(120);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(h.engine().tweens.Count(), 0u);
}

TEST(Tweens, ALoopingSequenceRestartsFromWhereItsRoundLeftOffAndCompletesOnlyAfterItsLast) {
    test::Harness h;
    Node* n = h.scene().CreateNode("hand");
    int rounds = 0, completed = 0;
    // Each round moves one further to the right from wherever the last one ended: the start value
    // is read again every round, and the callback at the end runs every round.
    Sequence seq(n);
    seq.Append(tween::LocalMove(n, {1, 0, 0}, 0.5))
        .AppendCallback([&] {
            ++rounds;
            n->SetLocalPosition({static_cast<float>(-rounds), 0, 0});
        })
        .SetLoops(3)
        .OnComplete([&] { ++completed; });
    const TweenId id = h.engine().tweens.Play(std::move(seq));
    h.Step(30);
    EXPECT_EQ(rounds, 1);
    EXPECT_EQ(completed, 0) << "the completion waits for the last round";
    h.Step(1);
    EXPECT_LT(n->localPosition().x, 0) << "the second round starts from where the callback put the node";
    h.Step(60);
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.engine().tweens.IsPlaying(id));
    h.Step(60);
    EXPECT_EQ(rounds, 3);

    // Forever, until killed from inside its own callback.
    int forever = 0;
    TweenId loop = 0;
    Sequence endless(n);
    endless.AppendInterval(0.1).AppendCallback([&] {
        if (++forever == 5) h.engine().tweens.Kill(loop);
    });
    endless.SetLoops(-1);
    loop = h.engine().tweens.Play(std::move(endless));
    h.Step(120);
    EXPECT_EQ(forever, 5);
    EXPECT_EQ(h.engine().tweens.Count(), 0u);
}

TEST(Tweens, AKillWithCompletionCompletesOnceAndSparesWhatItsCompletionPlays) {
    test::Harness h;
    Tweens& tweens = h.engine().tweens;
    Node* n = h.scene().CreateNode("n");
    // A sequence whose own callback kills it with completion: its completion runs once.
    int done = 0;
    Sequence seq(n);
    seq.Append(tween::Scale(n, 2.0f, 0.1)).AppendCallback([&] { tweens.Kill(n, true); }).OnComplete([&] {
        ++done;
    });
    tweens.Play(std::move(seq));
    h.Step(20);
    EXPECT_EQ(done, 1);
    // A completion that plays the next tween of the node: the kill completes the first only.
    int plays = 0;
    std::function<void()> next = [&] {
        if (++plays < 5)
            tweens.Play(tween::LocalMove(n, {static_cast<float>(plays), 0, 0}, 1).OnComplete(next));
    };
    tweens.Play(tween::LocalMove(n, {9, 0, 0}, 1).OnComplete(next));
    tweens.Kill(n, true);
    EXPECT_EQ(plays, 1);
    EXPECT_TRUE(tweens.IsTweening(n)) << "the tween the completion played goes on";
}

TEST(Tweens, ANodeOfAnEndedTweenIsReusedWithNothingLeftOfItsCallbacks) {
    test::Harness h;
    Node* n = h.scene().CreateNode("coin");
    auto held = std::make_shared<int>(0);
    h.engine().tweens.Play(tween::Scale(n, 2.0f, 0.1).OnComplete([held] { ++*held; }));
    h.Step(10);
    EXPECT_EQ(*held, 1);
    EXPECT_EQ(held.use_count(), 1) << "an ended tween lets go of its callback's captures";
    // The reused node starts clean: its own start value, its own callback, no old loops.
    int second = 0;
    h.engine().tweens.Play(tween::Scale(n, 1.0f, 0.1).OnComplete([&] { ++second; }));
    h.Step(10);
    EXPECT_EQ(n->localScale().x, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(*held, 1);
}

}  // namespace
}  // namespace qd
