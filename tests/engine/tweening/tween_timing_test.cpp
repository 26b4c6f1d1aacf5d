// Time as tweens see it: loops (restart, yoyo, incremental, counted and
// infinite), delays, relative, "from" and speed-based tweens, the update
// types and the time scales.
#include <gtest/gtest.h>

#include "engine/exceptions.hpp"
#include "engine/tweening/targets.hpp"
#include "tween_fixture.hpp"

namespace {

using engine::Vector3;
using engine::tweening::Ease;
using engine::tweening::LoopType;
using engine::tweening::UpdateType;
namespace tw = engine::tweening;

class TweenTiming : public tween_test::TweenFixture {
protected:
    // A linear 1 s local move of a new transform from 0 to (10, 0, 0).
    std::shared_ptr<tw::Tween> MoveX(engine::Transform*& t, float to = 10, double duration = 1) {
        t = NewTransform();
        auto tween = tw::LocalMove(*t, {to, 0, 0}, duration);
        tween->SetEase(Ease::Linear);
        return tween;
    }
};

TEST_F(TweenTiming, LoopTypesAtChosenTimes) {
    struct Case {
        LoopType type;
        float x[6];  // after 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 s (and beyond: the end)
    } cases[] = {
        {LoopType::Restart, {5, 0, 5, 0, 5, 10}},
        {LoopType::Yoyo, {5, 10, 5, 0, 5, 10}},
        {LoopType::Incremental, {5, 10, 15, 20, 25, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::tweening::NameOf(c.type));
        engine::Transform* t = nullptr;
        int steps = 0, completes = 0;
        auto tween = MoveX(t);
        tween->SetLoops(3, c.type).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
        for (int i = 0; i < 6; ++i) {
            Frames(5);
            EXPECT_NEAR(t->localPosition().x, c.x[i], 1e-3) << "at " << (i + 1) * 0.5 << " s";
        }
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(tween->IsActive());
    }
}

TEST_F(TweenTiming, InfiniteLoopsRunUntilKilled) {
    engine::Transform* t = nullptr;
    int steps = 0;
    auto tween = MoveX(t);
    tween->SetLoops(-1, LoopType::Yoyo).OnStepComplete([&] { ++steps; });
    Frames(105);  // 10.5 s
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(t->localPosition().x, 5, 1e-3);
    EXPECT_TRUE(tween->IsPlaying());
    EXPECT_TRUE(std::isinf(tween->FullDuration()));
    tween->Complete();  // nothing for infinite loops
    EXPECT_TRUE(tween->IsActive());
    tween->Kill();
    Frames(3);
    EXPECT_NEAR(t->localPosition().x, 5, 1e-3);
}

TEST_F(TweenTiming, DelayRelativeFromAndSpeedBased) {
    engine::Transform* t = nullptr;
    // A delay: nothing moves (nor starts) for 0.5 s.
    int starts = 0;
    MoveX(t)->SetDelay(0.5).OnStart([&] { ++starts; });
    Frames(4);
    EXPECT_EQ(t->localPosition().x, 0);
    EXPECT_EQ(starts, 0);
    Frames(3);
    EXPECT_NEAR(t->localPosition().x, 2, 1e-3);
    EXPECT_EQ(starts, 1);

    // Relative: the end is an offset from where the value is when it starts.
    auto* r = NewTransform();
    r->SetLocalPosition({100, 5, 0});
    tw::LocalMove(*r, {10, 0, 0}, 1)->SetEase(Ease::Linear).SetRelative(true);
    Frames(5);
    EXPECT_NEAR(r->localPosition().x, 105, 1e-3);
    Frames(5);
    EXPECT_NEAR(r->localPosition().x, 110, 1e-3);
    EXPECT_NEAR(r->localPosition().y, 5, 1e-3);

    // From: shows the given value at once and plays back to the current one.
    auto* f = NewTransform();
    f->SetLocalPosition({1, 1, 1});
    tw::LocalMove(*f, {-9, 1, 1}, 1)->SetEase(Ease::Linear).From();
    EXPECT_EQ(f->localPosition().x, -9);
    Frames(5);
    EXPECT_NEAR(f->localPosition().x, -4, 1e-3);
    Frames(5);
    EXPECT_NEAR(f->localPosition().x, 1, 1e-3);
    // A relative from: from the current value plus the offset.
    tw::LocalMove(*f, {4, 0, 0}, 1)->SetEase(Ease::Linear).From(true);
    EXPECT_EQ(f->localPosition().x, 5);

    // Speed-based: 4 units per second over a distance of 10 take 2.5 s.
    auto* s = NewTransform();
    auto speed = tw::LocalMove(*s, {10, 0, 0}, 4);
    speed->SetEase(Ease::Linear).SetSpeedBased(true);
    Frames(5);
    EXPECT_NEAR(speed->Duration(), 2.5, 1e-9);
    EXPECT_NEAR(s->localPosition().x, 2, 1e-3);
    Frames(20);
    EXPECT_NEAR(s->localPosition().x, 10, 1e-3);
    EXPECT_FALSE(speed->IsActive());

    // Timeline settings after the start are refused.
    engine::Transform* late = nullptr;
    auto started = MoveX(late);
    Frames(1);
    EXPECT_THROW(started->SetDelay(1), engine::InvalidOperationException);
    EXPECT_THROW(started->SetLoops(2), engine::InvalidOperationException);
}

TEST_F(TweenTiming, UpdateTypesAndTimeScales) {
    engine::Transform *normal = nullptr, *unscaled = nullptr, *fixed = nullptr, *late = nullptr, *manual = nullptr,
                      *fast = nullptr;
    MoveX(normal);
    MoveX(unscaled)->SetUpdate(UpdateType::Normal, true);
    MoveX(fixed)->SetUpdate(UpdateType::Fixed);
    MoveX(late)->SetUpdate(UpdateType::Late);
    MoveX(manual)->SetUpdate(UpdateType::Manual);
    MoveX(fast)->SetTimeScale(2);
    engine::Time::SetTimeScale(0.5f);
    Frames(2, 50);  // 0.1 s of real time, 0.05 s scaled
    EXPECT_NEAR(normal->localPosition().x, 0.5, 1e-3);
    EXPECT_NEAR(unscaled->localPosition().x, 1, 1e-3);
    EXPECT_NEAR(late->localPosition().x, 0.5, 1e-3);
    EXPECT_NEAR(fast->localPosition().x, 1, 1e-3);
    // Fixed steps of 0.02 s of scaled time: 0.025 + 0.025 gives two steps (0.04 s).
    EXPECT_NEAR(fixed->localPosition().x, 0.4, 1e-3);
    EXPECT_EQ(manual->localPosition().x, 0);
    Manager().ManualUpdate(0.3, 0.3);
    EXPECT_NEAR(manual->localPosition().x, 3, 1e-3);

    // The global scale multiplies everything, the unscaled tweens too.
    Manager().timeScale = 2;
    Frames(1, 100);
    EXPECT_NEAR(normal->localPosition().x, 1.5, 1e-3);    // + 0.05 * 2
    EXPECT_NEAR(unscaled->localPosition().x, 3, 1e-3);    // + 0.1 * 2
    EXPECT_NEAR(fast->localPosition().x, 3, 1e-3);        // + 0.05 * 2 * 2
    // 0.01 left over + 0.05 = three fixed steps, each 0.02 * 2.
    EXPECT_NEAR(fixed->localPosition().x, 1.6, 1e-3);
}

TEST_F(TweenTiming, ATweenMadeDuringAFrameFirstMovesInTheNext) {
    // Made between frames: moves in the next frame by that frame's time.
    engine::Transform* a = nullptr;
    MoveX(a);
    // Made inside a frame (a behaviour's update, here a hook after the input phase).
    engine::Transform* b = NewTransform();
    eng->AddFrameHook(engine::FramePhase::Start, [&] {
        if (b->localPosition().x == 0 && !Manager().IsTweening({b, {}}))
            tw::LocalMove(*b, {10, 0, 0}, 1)->SetEase(Ease::Linear);
    });
    Frames(1, 300);  // a long frame
    EXPECT_NEAR(a->localPosition().x, 3, 1e-3);
    EXPECT_EQ(b->localPosition().x, 0);
    Frames(1, 100);
    EXPECT_NEAR(b->localPosition().x, 1, 1e-3);
}

}  // namespace
