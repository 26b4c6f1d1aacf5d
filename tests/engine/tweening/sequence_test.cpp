// Sequences: where append, join, insert and intervals place tweens, nested
// timing, callbacks at times, loops of a whole sequence, and a target that
// vanishes in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exceptions.hpp"
#include "engine/tweening/sequence.hpp"
#include "engine/tweening/targets.hpp"
#include "tween_fixture.hpp"

namespace {

using engine::Vector3;
using engine::tweening::Ease;
using engine::tweening::LoopType;
using engine::tweening::Sequence;
namespace tw = engine::tweening;

class SequenceTest : public tween_test::TweenFixture {
protected:
    std::shared_ptr<Sequence> NewSequence() {
        auto s = std::make_shared<Sequence>();
        Manager().Add(s);
        return s;
    }
    // A linear tween of one axis of a local position, the other axes left alone.
    static std::shared_ptr<tw::Tween> Axis(engine::Transform* t, int axis, float to, double d) {
        auto get = [t, axis] { return axis == 0 ? t->localPosition().x : t->localPosition().y; };
        auto set = [t, axis](float v) {
            Vector3 p = t->localPosition();
            (axis == 0 ? p.x : p.y) = v;
            t->SetLocalPosition(p);
        };
        auto tween = tw::To<float>(get, set, to, d);
        tween->SetEase(Ease::Linear).SetTarget(t).Watch(t->shared_from_this());
        return tween;
    }
    static std::shared_ptr<tw::Tween> X(engine::Transform* t, float to, double d) { return Axis(t, 0, to, d); }
    static std::shared_ptr<tw::Tween> Y(engine::Transform* t, float to, double d) { return Axis(t, 1, to, d); }
};

TEST_F(SequenceTest, PlacementAndNestedTimingAtChosenTimes) {
    auto* a = NewTransform("a");
    auto* b = NewTransform("b");
    std::vector<std::string> calls;
    // Timeline (s):  0.5 interval | a.x 0->10 [0.5,1.5] | b.y 0->4 joined [0.5,1.5]
    //                | nested { a.y 0->2 [1.5,2.0], b.x 0->6 [2.0,3.0] } [1.5,3.0]
    //                | b.y inserted at 0.2 for 0.2 s runs first, to 1 [0.2,0.4]
    auto inner = std::make_shared<Sequence>();
    inner->Append(Y(a, 2, 0.5)).Append(X(b, 6, 1));
    auto seq = NewSequence();
    seq->AppendInterval(0.5)
        .Append(X(a, 10, 1))
        .Join(Y(b, 4, 1))
        .Append(inner)
        .InsertCallback(1.0, [&] { calls.push_back("at 1.0"); })
        .AppendCallback([&] { calls.push_back("end"); });
    seq->Insert(0.2, Y(b, 1, 0.2));
    seq->OnComplete([&] { calls.push_back("complete"); });
    EXPECT_NEAR(seq->Duration(), 3.0, 1e-9);

    struct At {
        int frames;  // 100 ms frames since the last row
        Vector3 a, b;
        size_t calls;
    } rows[] = {
        {3, {0, 0, 0}, {0, 0.5f, 0}, 0},    // 0.3: only the inserted b.y, halfway to 1
        {2, {0, 0, 0}, {0, 1, 0}, 0},       // 0.5: the interval ends; b.y done (1), joined b.y not moved yet
        {5, {5, 0, 0}, {0, 2.5f, 0}, 1},    // 1.0: a.x and b.y (from 1 to 4) halfway; the callback
        {5, {10, 0, 0}, {0, 4, 0}, 1},      // 1.5: both done, the nested sequence starts
        {3, {10, 1.2f, 0}, {0, 4, 0}, 1},   // 1.8: nested a.y
        {5, {10, 2, 0}, {1.8f, 4, 0}, 1},   // 2.3: nested b.x 0.3 s in
        {7, {10, 2, 0}, {6, 4, 0}, 3},      // 3.0: the end callback, then complete
    };
    for (const auto& r : rows) {
        Frames(r.frames);
        SCOPED_TRACE(::testing::Message() << "at " << seq->Elapsed() << " s");
        EXPECT_NEAR(a->localPosition().x, r.a.x, 1e-3);
        EXPECT_NEAR(a->localPosition().y, r.a.y, 1e-3);
        EXPECT_NEAR(b->localPosition().x, r.b.x, 1e-3);
        EXPECT_NEAR(b->localPosition().y, r.b.y, 1e-3);
        EXPECT_EQ(calls.size(), r.calls);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"at 1.0", "end", "complete"}));
    EXPECT_FALSE(seq->IsActive());
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(SequenceTest, ChainedMovesOfOneValueHandItOn) {
    auto* t = NewTransform();
    auto seq = NewSequence();
    seq->Append(X(t, 10, 1)).Append(X(t, -10, 1)).Append(X(t, 0, 1));
    Frames(15);
    EXPECT_NEAR(t->localPosition().x, 0, 1e-3);  // halfway from 10 to -10
    // One huge step past everything still plays each move to its end in order.
    seq->Goto(0);
    EXPECT_NEAR(t->localPosition().x, 0, 1e-3);
    seq->Goto(2.5);
    EXPECT_NEAR(t->localPosition().x, -5, 1e-3);
    seq->Goto(0.5);  // backwards through the later moves
    EXPECT_NEAR(t->localPosition().x, 5, 1e-3);
}

TEST_F(SequenceTest, LoopsOfASequence) {
    struct Case {
        LoopType type;
        float x[4];  // after 0.5, 1.5, 2.5, 3.5 s of a 2 s sequence (x 0->10, then y 0->1), two loops
        int callbacks;
    } cases[] = {
        {LoopType::Restart, {5, 10, 5, 10}, 2},
        {LoopType::Yoyo, {5, 10, 10, 5}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(engine::tweening::NameOf(c.type));
        auto* t = NewTransform();
        int callbacks = 0, stepCompletes = 0;
        auto seq = NewSequence();
        seq->Append(X(t, 10, 1)).AppendCallback([&] { ++callbacks; }).Append(Y(t, 1, 1));
        seq->SetLoops(2, c.type);
        seq->OnStepComplete([&] { ++stepCompletes; });
        for (int i = 0; i < 4; ++i) {
            Frames(i == 0 ? 5 : 10);
            EXPECT_NEAR(t->localPosition().x, c.x[i], 1e-3) << i;
        }
        Frames(5);
        EXPECT_EQ(callbacks, c.callbacks);
        EXPECT_EQ(stepCompletes, 2);
        EXPECT_NEAR(t->localPosition().y, c.type == LoopType::Yoyo ? 0 : 1, 1e-3);
        EXPECT_FALSE(seq->IsActive());
    }
}

TEST_F(SequenceTest, ATargetDestroyedMidSequenceSkipsItsTweenOnly) {
    auto* keep = NewTransform("keep");
    auto* gone = NewTransform("gone");
    int killed = 0, completed = 0;
    auto seq = NewSequence();
    auto doomed = X(gone, 10, 1);
    doomed->OnKill([&] { ++killed; });
    seq->Append(X(keep, 5, 1)).Join(doomed).Append(X(keep, 0, 1)).OnComplete([&] { ++completed; });
    Frames(5);
    EXPECT_NEAR(gone->localPosition().x, 5, 1e-3);
    engine::Engine::Destroy(gone->gameObject());
    Frames(3);  // the object is freed at the end of the first of these frames
    EXPECT_EQ(killed, 1);
    EXPECT_FALSE(doomed->IsActive());
    Frames(12);
    EXPECT_NEAR(keep->localPosition().x, 0, 1e-3);
    EXPECT_EQ(completed, 1);
}

TEST_F(SequenceTest, PlacementRulesAreChecked) {
    auto* t = NewTransform();
    auto seq = NewSequence();
    auto tween = X(t, 1, 1);
    seq->Append(tween);
    auto other = NewSequence();
    EXPECT_THROW(other->Append(tween), engine::InvalidOperationException);  // already placed
    EXPECT_THROW(seq->Append(seq), engine::InvalidOperationException);
    other->Append(seq);
    EXPECT_THROW(seq->Append(other), engine::InvalidOperationException);  // a cycle
    auto forever = X(t, 2, 1);
    forever->SetLoops(-1);
    EXPECT_THROW(seq->Append(forever), engine::InvalidOperationException);
    EXPECT_THROW(tween->Pause(), engine::InvalidOperationException);  // played through its sequence
    EXPECT_EQ(Manager().ActiveCount(), 2);  // `other` and `forever`: placed tweens leave the manager
    Frames(1);
    EXPECT_THROW(other->Append(X(t, 3, 1)), engine::InvalidOperationException);  // started
}

}  // namespace
