// Control (play, pause, restart, rewind, complete, kill, goto; by target and
// by id), the callbacks and their order, a failing callback, and lifetime:
// destroyed targets, tweens only the manager holds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tweening/sequence.hpp"
#include "engine/tweening/targets.hpp"
#include "tween_fixture.hpp"

namespace {

using engine::Vector3;
using engine::tweening::Ease;
using engine::tweening::LoopType;
using engine::tweening::TweenSelector;
namespace tw = engine::tweening;

// The moves made here cover 10 units in 1 s by default and a frame lasts 100 ms, so an expected x
// usually equals the number of frames played.
class TweenControl : public tween_test::TweenFixture {
protected:
    // LocalMove already registers the tween with the manager, so callers need no Manager().Add.
    // Linear easing keeps the position proportional to time.
    std::shared_ptr<tw::Tween> MoveX(engine::Transform* t, float to = 10) {
        auto tween = tw::LocalMove(*t, {to, 0, 0}, 1);
        tween->SetEase(Ease::Linear);
        return tween;
    }
    float X(engine::Transform* t) const { return t->localPosition().x; }
};

TEST_F(TweenControl, PlayPauseRestartRewindGotoCompleteKill) {
    auto* t = NewTransform();
    auto tween = MoveX(t);
    // Without this, Complete would also kill the tween and the later Restart would have nothing to
    // play.
    tween->SetAutoKill(false);
    Frames(3);
    tween->Pause();
    Frames(3);
    EXPECT_NEAR(X(t), 3, 1e-3);
    tween->Play();
    Frames(2);
    EXPECT_NEAR(X(t), 5, 1e-3);
    tween->Goto(0.8);  // paused there
    EXPECT_NEAR(X(t), 8, 1e-3);
    EXPECT_FALSE(tween->IsPlaying());
    Frames(2);
    EXPECT_NEAR(X(t), 8, 1e-3);
    // The second argument keeps it playing after the jump: 0.2 s is x = 2, and one frame more
    // makes 3.
    tween->Goto(0.2, true);
    Frames(1);
    EXPECT_NEAR(X(t), 3, 1e-3);
    // Rewind goes back to the start and stays paused, while Restart goes back and plays.
    tween->Rewind();
    EXPECT_EQ(X(t), 0);
    EXPECT_FALSE(tween->IsPlaying());
    tween->Restart();
    Frames(4);
    EXPECT_NEAR(X(t), 4, 1e-3);
    int completes = 0;
    // Added halfway through the test, so it counts just the two completions that follow: Complete
    // and Kill(true).
    tween->OnComplete([&] { ++completes; });
    tween->Complete();
    EXPECT_EQ(X(t), 10);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(tween->IsActive());  // no auto-kill: stays at its end
    tween->Restart();
    Frames(5);
    EXPECT_NEAR(X(t), 5, 1e-3);
    tween->Kill(true);  // complete, then kill
    EXPECT_EQ(X(t), 10);
    EXPECT_EQ(completes, 2);
    EXPECT_FALSE(tween->IsActive());
    Frames(1);
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(TweenControl, ByTargetAndById) {
    auto* a = NewTransform("a");
    auto* b = NewTransform("b");
    MoveX(a);
    MoveX(b)->SetId(std::string("b-move"));
    auto scaleB = tw::Scale(*b, {2, 2, 2}, 1);
    scaleB->SetId(int64_t{7});
    Frames(2);
    // A selector holds a target and an id; an empty id or a null target leaves that part open. The
    // result is the number of tweens affected.
    EXPECT_EQ(Manager().Pause({a, {}}), 1);
    EXPECT_EQ(Manager().Pause({nullptr, std::string("b-move")}), 1);
    EXPECT_TRUE(Manager().IsTweening({b, {}}));
    Frames(2);
    EXPECT_NEAR(X(a), 2, 1e-3);
    EXPECT_NEAR(X(b), 2, 1e-3);
    // The scale tween sets no ease, so a lower bound is checked instead of an exact value.
    EXPECT_GT(b->localScale().x, 1.2f);  // id 7 plays on
    EXPECT_EQ(Manager().Play({a, {}}), 1);
    // With false the tween stays paused at 0.5 s, where x is 5.
    EXPECT_EQ(Manager().Goto({nullptr, std::string("b-move")}, 0.5, false), 1);
    EXPECT_NEAR(X(b), 5, 1e-3);
    EXPECT_EQ(Manager().Complete({nullptr, int64_t{7}}), 1);
    EXPECT_EQ(b->localScale().x, 2);
    EXPECT_EQ(Manager().Kill({b, {}}), 1);  // the scale completed and went already
    EXPECT_FALSE(Manager().IsTweening({b, {}}));
    EXPECT_EQ(Manager().Kill({nullptr, std::string("nothing")}), 0);
    Frames(1);
    EXPECT_EQ(Manager().ActiveCount(), 1);
    // The move on `a` is the one left; true completes it before the kill, so x jumps to 10.
    EXPECT_EQ(Manager().KillAll(true), 1);
    EXPECT_EQ(X(a), 10);
}

TEST_F(TweenControl, CallbacksRunInOrder) {
    auto* t = NewTransform();
    std::vector<std::string> log;
    auto tween = MoveX(t);
    // The delay comes once, before the first loop: 0.15 + 2 * 1 s = 2.15 s, which the 22 frames of
    // 0.1 s just cover.
    tween->SetLoops(2, LoopType::Restart).SetDelay(0.15);
    tween->OnStart([&] { log.push_back("start"); })
        .OnUpdate([&] {
            if (log.empty() || log.back() != "update") log.push_back("update");  // one entry per run of updates
        })
        .OnStepComplete([&] { log.push_back("step"); })
        .OnComplete([&] { log.push_back("complete"); })
        .OnKill([&] { log.push_back("kill"); });
    bool finished = false, completed = false;
    tween->AddFinishListener([&](bool c) { finished = true, completed = c; });
    Frames(1);  // inside the delay
    EXPECT_TRUE(log.empty());
    Frames(21);  // both loops and past the end
    EXPECT_EQ(log, (std::vector<std::string>{"start", "update", "step", "update", "step", "complete", "kill"}));
    EXPECT_TRUE(finished);
    EXPECT_TRUE(completed);
    // Killed before its end, a tween tells its listeners it did not complete.
    auto other = MoveX(NewTransform());
    other->AddFinishListener([&](bool c) { completed = c; });
    other->Kill();
    // `completed` was still true from the first tween, so false here proves that the listener ran
    // on Kill.
    EXPECT_FALSE(completed);
}

TEST_F(TweenControl, AThrowingCallbackIsLoggedAndKillsOnlyItsTween) {
    auto* a = NewTransform("a");
    auto* b = NewTransform("b");
    auto bad = MoveX(a);
    bad->OnUpdate([] { throw std::runtime_error("update failed on purpose"); });
    auto good = MoveX(b);
    // Inside a sequence: the failing tween goes, the sequence plays on.
    auto* c = NewTransform("c");
    // Built by hand, a sequence is not registered, so it plays only once Manager().Add has been
    // called.
    auto seq = std::make_shared<tw::Sequence>();
    auto nestedBad = MoveX(c);
    nestedBad->OnStart([] { throw std::runtime_error("start failed on purpose"); });
    seq->Append(nestedBad).AppendCallback([] {});
    Manager().Add(seq);
    Frames(5);
    EXPECT_TRUE(Logged(engine::LogType::Exception, "update failed on purpose"));
    EXPECT_TRUE(Logged(engine::LogType::Exception, "start failed on purpose"));
    EXPECT_FALSE(bad->IsActive());
    EXPECT_FALSE(nestedBad->IsActive());
    EXPECT_TRUE(seq->IsActive());
    EXPECT_NEAR(X(b), 5, 1e-3);
    EXPECT_NEAR(X(a), 1, 1e-3);  // stopped after its first frame
    // Eleven frames make 1.1 s, past the 1 s that the appended tween gave the sequence.
    Frames(6);
    EXPECT_FALSE(seq->IsActive());  // completed
}

TEST_F(TweenControl, CallbacksMayKillAndMakeTweensWhileTheyRun) {
    auto* a = NewTransform("a");
    auto* b = NewTransform("b");
    std::shared_ptr<tw::Tween> followUp;
    auto first = MoveX(a);
    first->OnUpdate([&] {
        // The tolerance allows for summed frame times landing just under 3, and the null check
        // makes this happen once.
        if (X(a) >= 3 - 1e-3 && !followUp) {
            // The kill reaches the tween whose callback is running, yet the lambda still uses its
            // captures on the next line, so the manager must keep the callable alive until it
            // returns.
            Manager().KillAll();  // itself among them
            followUp = MoveX(b);
        }
    });
    Frames(5);
    EXPECT_NEAR(X(a), 3, 1e-3);
    EXPECT_FALSE(first->IsActive());
    EXPECT_NEAR(X(b), 2, 1e-3);  // made in frame 3, moving in frames 4 and 5
}

TEST_F(TweenControl, ADestroyedTargetKillsTheTweenWithoutTouchingIt) {
    auto* t = NewTransform();
    auto tween = MoveX(t);
    int kills = 0, completes = 0;
    tween->OnKill([&] { ++kills; }).OnComplete([&] { ++completes; });
    Frames(2);
    // A weak pointer shows when the object is freed without keeping it alive; `t` itself must not
    // be used after that.
    const std::weak_ptr<engine::Object> weak = t->shared_from_this();
    engine::Engine::Destroy(t->gameObject());
    Frames(1);  // killed here, and the object freed at this frame's end
    EXPECT_EQ(kills, 1);
    // Losing the target counts as a kill, not as a completion.
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(weak.expired());
    Frames(3);  // nothing touches the freed transform (ASan would tell)
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(TweenControl, ATweenHeldOnlyByTheManagerFinishes) {
    auto* t = NewTransform();
    bool completed = false;
    {
        // The local pointer ends with this block, which leaves the manager to keep the tween
        // alive.
        auto tween = MoveX(t);
        tween->OnComplete([&] { completed = true; });
    }
    Frames(10);
    EXPECT_TRUE(completed);
    EXPECT_EQ(X(t), 10);
}

TEST_F(TweenControl, AKilledTweenDropsItsCallbacksAndWhatTheyHold) {
    auto* t = NewTransform();
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    auto tween = MoveX(t);
    // OnComplete's copy is made before `held` is moved into the second lambda, so afterwards the
    // two callbacks are the only owners.
    tween->OnComplete([held] {}).OnUpdate([h = std::move(held)] { (void)h; });
    tween->Kill();
    // `tween` is still in scope, so it is Kill that released the callbacks, not the tween's
    // destructor.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
