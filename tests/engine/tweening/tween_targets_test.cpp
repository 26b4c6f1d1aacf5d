// Each family of tween moves its value exactly as its ease says, frame by
// frame on the engine's loop: one table of (tween, value read, expected
// values at chosen times).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/tweening/targets.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "tween_fixture.hpp"

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using engine::tweening::Ease;
using engine::tweening::RotateMode;
namespace tw = engine::tweening;

// A test body belongs to a class derived from TweenTargets, and C++ refuses such a class a
// protected member reached through a plain TweenTargets&. The case lambdas receive exactly that,
// so the helpers they call are made public.
class TweenTargets : public tween_test::TweenFixture {
public:
    using TweenFixture::NewTransform;
    using UiFixture::Add;
};

// The V overloads pad a value with zeros to four numbers, so one table and one comparison serve
// all the types. The padding is compared too: a case expects 0 in the places its type lacks.
Vector4 V(Vector3 v) { return {v.x, v.y, v.z, 0}; }
Vector4 V(Vector2 v) { return {v.x, v.y, 0, 0}; }
Vector4 V(Color c) { return {c.r, c.g, c.b, c.a}; }
Vector4 V(float f) { return {f, 0, 0, 0}; }

// The same rotation (either sign of the quaternion).
bool SameRotation(Quaternion q, Quaternion e) {
    // For unit quaternions the dot product is the cosine of half the angle between them, and q and
    // -q turn alike, so its size is 1 for equal rotations. The gap of 1e-5 allows a difference of
    // about 0.5 degrees.
    float dot = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w;
    return std::fabs(std::fabs(dot) - 1) < 1e-5f;
}
bool SameRotation(Quaternion q, Vector3 euler) { return SameRotation(q, Quaternion::Euler(euler.x, euler.y, euler.z)); }

TEST_F(TweenTargets, EachFamilyShowsTheEasedValueAtChosenTimes) {
    struct Case {
        std::string name;
        // Makes the tween over 1 s (the start state set up first) and returns how to read the value.
        std::function<std::function<Vector4()>(TweenTargets&)> make;
        Vector4 at[3];  // after 0.2 s, 0.5 s, 1 s
    };
    // A linear case can be checked by hand as start + (end - start) * t. The pointer is dropped
    // afterwards, as in the other cases, so a tween has to run on without an owner in the test.
    auto linear = [](std::shared_ptr<tw::Tween> t) { t->SetEase(Ease::Linear); };
    const Case cases[] = {
        {"Move under a moved parent (world position)",
         [&](TweenTargets& f) {
             // The child's local position stays 0, so it starts at world x 100 and must pass 100 +
             // 10 * 0.2 = 102. A tween that wrote its target as a local position would end at 210
             // instead of 110.
             auto* parent = f.NewTransform("parent");
             parent->SetPosition({100, 0, 0});
             auto* t = f.NewTransform();
             t->SetParent(parent, false);
             linear(tw::Move(*t, {110, 20, 0}, 1));
             return [t] { return V(t->position()); };
         },
         {{102, 4, 0, 0}, {105, 10, 0, 0}, {110, 20, 0, 0}}},
        {"LocalMove with OutQuad",
         [&](TweenTargets& f) {
             auto* t = f.NewTransform();
             tw::LocalMove(*t, {10, 0, -10}, 1)->SetEase(Ease::OutQuad);
             return [t] { return V(t->localPosition()); };
         },
         // 1 - (1 - t)^2: 0.36, 0.75, 1
         {{3.6f, 0, -3.6f, 0}, {7.5f, 0, -7.5f, 0}, {10, 0, -10, 0}}},
        {"Scale with OutBack overshoots",
         [&](TweenTargets& f) {
             auto* t = f.NewTransform();
             // The scale starts at 1 and is at 2.0877 half way, past its end of 2, so the eased
             // factor must reach the value without being clamped to 0..1.
             tw::Scale(*t, {2, 2, 2}, 1)->SetEase(Ease::OutBack);
             return [t] { return V(t->localScale()); };
         },
         // 1 + OutBack(t): OutBack(0.2) = 0.7058022, OutBack(0.5) = 1.0876975
         {{1.7058022f, 1.7058022f, 1.7058022f, 0}, {2.0876975f, 2.0876975f, 2.0876975f, 0}, {2, 2, 2, 0}}},
        {"AnchorPos with OutBounce",
         [&](TweenTargets& f) {
             auto* rt = ui_test::UiFixture::Rt(f.Add("panel", 0, 0, 50, 50));
             // OutBounce is 7.5625 t^2 up to t = 1 / 2.75, giving 0.3025 at 0.2. At 0.5 it is in
             // the next arc: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 = 0.765625.
             tw::AnchorPos(*rt, {0, 100}, 1)->SetEase(Ease::OutBounce);
             return [rt] { return V(rt->anchoredPosition()); };
         },
         {{0, 30.25f, 0, 0}, {0, 76.5625f, 0, 0}, {0, 100, 0, 0}}},
        {"Size",
         [&](TweenTargets& f) {
             auto* rt = ui_test::UiFixture::Rt(f.Add("panel", 0, 0, 50, 50));
             linear(tw::Size(*rt, {150, 100}, 1));
             return [rt] { return V(rt->sizeDelta()); };
         },
         {{70, 60, 0, 0}, {100, 75, 0, 0}, {150, 100, 0, 0}}},
        {"Graphic colour",
         [&](TweenTargets& f) {
             auto* img = f.Add("img", 0, 0, 10, 10)->AddComponent<engine::Image>().get();
             img->SetColor({0, 0, 0, 1});
             linear(tw::ColorTo(*img, {1, 0.5f, 0, 0}, 1));
             return [img] { return V(img->color()); };
         },
         {{0.2f, 0.1f, 0, 0.8f}, {0.5f, 0.25f, 0, 0.5f}, {1, 0.5f, 0, 0}}},
        {"Graphic fade keeps the colour",
         [&](TweenTargets& f) {
             auto* img = f.Add("img", 0, 0, 10, 10)->AddComponent<engine::Image>().get();
             img->SetColor({0.3f, 0.6f, 0.9f, 1});
             // The arguments after the target are the end alpha and the duration, so this goes to
             // 0 over 1 s. InQuad is t^2, hence 1 - 0.04 = 0.96 at 0.2 and 1 - 0.25 = 0.75 at the
             // half.
             tw::Fade(*img, 0, 1)->SetEase(Ease::InQuad);
             return [img] { return V(img->color()); };
         },
         {{0.3f, 0.6f, 0.9f, 0.96f}, {0.3f, 0.6f, 0.9f, 0.75f}, {0.3f, 0.6f, 0.9f, 0}}},
        {"CanvasGroup fade",
         [&](TweenTargets& f) {
             auto* g = f.Add("group", 0, 0, 10, 10)->AddComponent<engine::CanvasGroup>().get();
             g->SetAlpha(0);
             linear(tw::Fade(*g, 1, 1));
             return [g] { return V(g->alpha()); };
         },
         {{0.2f, 0, 0, 0}, {0.5f, 0, 0, 0}, {1, 0, 0, 0}}},
        {"Getter and setter of a number",
         [&](TweenTargets&) {
             // The getter, the setter and the reader share ownership of the number because this
             // lambda returns before the first frame moves the tween; a local captured by
             // reference would be gone by then.
             auto value = std::make_shared<float>(10);
             linear(tw::To<float>([value] { return *value; }, [value](float v) { *value = v; }, 20, 1));
             return [value] { return V(*value); };
         },
         {{12, 0, 0, 0}, {15, 0, 0, 0}, {20, 0, 0, 0}}},
        {"Getter and setter of a colour with InOutCubic",
         [&](TweenTargets&) {
             auto value = std::make_shared<Color>(0, 0, 0, 0);
             tw::To<Color>([value] { return *value; }, [value](Color v) { *value = v; }, {1, 1, 1, 1}, 1)
                 ->SetEase(Ease::InOutCubic);
             return [value] { return V(*value); };
         },
         // 4t^3 at 0.2 = 0.032; 0.5 at the half
         {{0.032f, 0.032f, 0.032f, 0.032f}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}}},
        {"Getter and setter of a Vector2 with InElastic",
         [&](TweenTargets&) {
             auto value = std::make_shared<Vector2>();
             tw::To<Vector2>([value] { return *value; }, [value](Vector2 v) { *value = v; }, {100, 0}, 1)
                 ->SetEase(Ease::InElastic);
             return [value] { return V(*value); };
         },
         // InElastic(0.2) = -2^-8 sin(-8.75 * 2pi/3) = -2^-8 * 0.5; at 0.5: -2^-5 * 0.5
         {{-0.1953125f, 0, 0, 0}, {-1.5625f, 0, 0, 0}, {100, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = c.make(*this);
        const int frames[] = {2, 3, 5};  // 0.2, 0.5 and 1 s of 100 ms frames
        for (int i = 0; i < 3; ++i) {
            Frames(frames[i]);
            const Vector4 got = read(), want = c.at[i];
            // The tolerance is relative above 1 and absolute below it: 0.011 for a wanted 110,
            // 1e-4 for 0.032. A purely relative one would demand exact zeros.
            EXPECT_NEAR(got.x, want.x, tween_test::kTol * std::max(1.f, std::fabs(want.x)));
            EXPECT_NEAR(got.y, want.y, tween_test::kTol * std::max(1.f, std::fabs(want.y)));
            EXPECT_NEAR(got.z, want.z, tween_test::kTol * std::max(1.f, std::fabs(want.z)));
            EXPECT_NEAR(got.w, want.w, tween_test::kTol * std::max(1.f, std::fabs(want.w)));
        }
        EXPECT_EQ(Manager().ActiveCount(), 0);  // finished and dropped
    }
}

TEST_F(TweenTargets, RotateModesTurnTheWayTheySay) {
    struct Case {
        const char* name;
        RotateMode mode;
        // For Fast and FastBeyond360 `given` holds the angles to end at; for the two Add modes it
        // is the turn to add to the start.
        Vector3 start, given;
        // The end alone cannot tell Fast from FastBeyond360, since 270 and -90 degrees are one
        // rotation. Half way there they are at -45 and 135, half a turn apart.
        Vector3 half;  // the Euler angles after half the time
        Vector3 end;
    } cases[] = {
        // 0 -> 270 the short way is -90: halfway is -45.
        {"Fast takes the shortest way", RotateMode::Fast, {0, 0, 0}, {0, 0, 270}, {0, 0, -45}, {0, 0, 270}},
        {"FastBeyond360 turns the whole way", RotateMode::FastBeyond360, {0, 0, 0}, {0, 0, 720}, {0, 0, 360}, {0, 0, 0}},
        {"FastBeyond360 halfway through 270", RotateMode::FastBeyond360, {0, 0, 0}, {0, 0, 270}, {0, 0, 135}, {0, 0, 270}},
        // Turning by 90 about world y from a start turned 90 about x.
        {"WorldAxisAdd turns about the parent's axes", RotateMode::WorldAxisAdd, {90, 0, 0}, {0, 90, 0}, {90, 45, 0}, {90, 90, 0}},
        {"LocalAxisAdd turns about the object's own axes", RotateMode::LocalAxisAdd, {0, 90, 0}, {0, 0, 90}, {0, 90, 45}, {0, 90, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* t = NewTransform();
        const Quaternion start = Quaternion::Euler(c.start.x, c.start.y, c.start.z);
        t->SetLocalRotation(start);
        tw::LocalRotate(*t, c.given, 1, c.mode)->SetEase(Ease::Linear);
        Frames(5);
        Quaternion expectedHalf = Quaternion::Euler(c.half.x, c.half.y, c.half.z);
        // The order of the product picks the axes: a turn multiplied on the left is about the
        // parent's axes, one on the right about the object's own. Both Add cases are given 90
        // degrees, so 45 is due at the half.
        if (c.mode == RotateMode::WorldAxisAdd) expectedHalf = Quaternion::Euler(0, 45, 0) * start;
        if (c.mode == RotateMode::LocalAxisAdd) expectedHalf = start * Quaternion::Euler(0, 0, 45);
        EXPECT_TRUE(SameRotation(t->localRotation(), expectedHalf)) << t->localRotation().ToString();
        if (c.mode == RotateMode::Fast || c.mode == RotateMode::FastBeyond360) {
            EXPECT_TRUE(SameRotation(t->localRotation(), c.half));
        }
        Frames(5);
        Quaternion expectedEnd = Quaternion::Euler(c.end.x, c.end.y, c.end.z);
        if (c.mode == RotateMode::WorldAxisAdd) expectedEnd = Quaternion::Euler(c.given.x, c.given.y, c.given.z) * start;
        if (c.mode == RotateMode::LocalAxisAdd) expectedEnd = start * Quaternion::Euler(c.given.x, c.given.y, c.given.z);
        EXPECT_TRUE(SameRotation(t->localRotation(), expectedEnd)) << t->localRotation().ToString();
    }
}

TEST_F(TweenTargets, WorldRotateOfAChildEndsAtTheWorldAngles) {
    auto* parent = NewTransform("parent");
    parent->SetLocalRotation(Quaternion::Euler(0, 0, 30));
    auto* t = NewTransform();
    t->SetParent(parent, false);
    // The child starts at its parent's 30 in world space, so half the way to 90 is 60, and its
    // local share is 60 - 30 = 30. Writing 90 as a local angle would end at 120 in the world.
    tw::Rotate(*t, {0, 0, 90}, 1)->SetEase(Ease::Linear);
    Frames(5);
    EXPECT_TRUE(SameRotation(t->rotation(), {0, 0, 60}));  // 30 -> 90 in world space
    EXPECT_TRUE(SameRotation(t->localRotation(), {0, 0, 30}));
    Frames(5);
    EXPECT_TRUE(SameRotation(t->rotation(), {0, 0, 90}));
}

}  // namespace
