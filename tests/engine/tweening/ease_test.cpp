// Every ease against reference values: closed forms written out here on
// their own (as the usual easing tables print them) and a few published
// values, at times that reach the overshoot, elastic and bounce extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/tweening/ease.hpp"

namespace {

using engine::tweening::Ease;
using engine::tweening::EaseSpec;
using engine::tweening::Evaluate;
constexpr double pi = std::numbers::pi;

// The meaning of `a` depends on the family: overshoot for the Back eases, amplitude for Elastic,
// number of peaks for Flash. `p` is the Elastic period. Left at kDefault, Evaluate uses its own
// standard shape, which is what the reference table describes.
EaseSpec Spec(Ease e, double a = EaseSpec::kDefault, double p = EaseSpec::kDefault) { return {e, a, p, nullptr}; }

double OutBounceRef(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    if (x < 2 / d1) return n1 * (x - 1.5 / d1) * (x - 1.5 / d1) + 0.75;
    if (x < 2.5 / d1) return n1 * (x - 2.25 / d1) * (x - 2.25 / d1) + 0.9375;
    return n1 * (x - 2.625 / d1) * (x - 2.625 / d1) + 0.984375;
}

// Pairs an ease with its expected curve; std::function lets lambdas and the plain function
// OutBounceRef share one table.
struct Reference {
    Ease ease;
    std::function<double(double)> f;
};

// c1 is the Back overshoot, and c3 = c1 + 1 makes InBack end on c3 - c1 = 1. InOutBack uses the
// larger c2. c4 and c5 turn the scaled time into an angle: with 10 * x and c4, one oscillation
// lasts 0.3 of the tween.
const double c1 = 1.70158, c2 = c1 * 1.525, c3 = c1 + 1, c4 = 2 * pi / 3, c5 = 2 * pi / 4.5;

const Reference kReferences[] = {
    {Ease::Linear, [](double x) { return x; }},
    {Ease::InSine, [](double x) { return 1 - std::cos(x * pi / 2); }},
    {Ease::OutSine, [](double x) { return std::sin(x * pi / 2); }},
    {Ease::InOutSine, [](double x) { return -(std::cos(pi * x) - 1) / 2; }},
    {Ease::InQuad, [](double x) { return x * x; }},
    {Ease::OutQuad, [](double x) { return x * (2 - x); }},
    {Ease::InOutQuad, [](double x) { return x < 0.5 ? 2 * x * x : -1 + (4 - 2 * x) * x; }},
    {Ease::InCubic, [](double x) { return x * x * x; }},
    {Ease::OutCubic, [](double x) { return (x - 1) * (x - 1) * (x - 1) + 1; }},
    {Ease::InOutCubic, [](double x) { return x < 0.5 ? 4 * x * x * x : (x - 1) * (2 * x - 2) * (2 * x - 2) + 1; }},
    {Ease::InQuart, [](double x) { return x * x * x * x; }},
    {Ease::OutQuart, [](double x) { return 1 - (x - 1) * (x - 1) * (x - 1) * (x - 1); }},
    {Ease::InOutQuart, [](double x) { return x < 0.5 ? 8 * x * x * x * x : 1 - 8 * std::pow(x - 1, 4); }},
    {Ease::InQuint, [](double x) { return x * x * x * x * x; }},
    {Ease::OutQuint, [](double x) { return 1 + std::pow(x - 1, 5); }},
    {Ease::InOutQuint, [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 + 16 * std::pow(x - 1, 5); }},
    {Ease::InExpo, [](double x) { return x == 0 ? 0 : std::exp2(10 * x - 10); }},
    {Ease::OutExpo, [](double x) { return x == 1 ? 1 : 1 - std::exp2(-10 * x); }},
    {Ease::InOutExpo,
     [](double x) {
         // The ends are special cases because the exponential never reaches 0: at x = 0 the
         // formula would give 2^-10 / 2, about 0.0005, far outside the test's tolerance.
         return x == 0 ? 0 : x == 1 ? 1 : x < 0.5 ? std::exp2(20 * x - 10) / 2 : (2 - std::exp2(-20 * x + 10)) / 2;
     }},
    {Ease::InCirc, [](double x) { return 1 - std::sqrt(1 - x * x); }},
    {Ease::OutCirc, [](double x) { return std::sqrt(1 - (x - 1) * (x - 1)); }},
    {Ease::InOutCirc,
     [](double x) {
         // Both halves give 0.5 at x = 0.5, where each square root is 0, so the choice of branch
         // there does not matter.
         return x < 0.5 ? (1 - std::sqrt(1 - 4 * x * x)) / 2 : (std::sqrt(1 - (2 - 2 * x) * (2 - 2 * x)) + 1) / 2;
     }},
    {Ease::InElastic,
     [](double x) { return x == 0 ? 0 : x == 1 ? 1 : -std::exp2(10 * x - 10) * std::sin((x * 10 - 10.75) * c4); }},
    {Ease::OutElastic,
     [](double x) { return x == 0 ? 0 : x == 1 ? 1 : std::exp2(-10 * x) * std::sin((x * 10 - 0.75) * c4) + 1; }},
    {Ease::InOutElastic,
     [](double x) {
         // Without this the sine leaves a small remainder at the ends, about 0.00008 at x = 0.
         if (x == 0 || x == 1) return x;
         return x < 0.5 ? -(std::exp2(20 * x - 10) * std::sin((20 * x - 11.125) * c5)) / 2
                        : (std::exp2(-20 * x + 10) * std::sin((20 * x - 11.125) * c5)) / 2 + 1;
     }},
    {Ease::InBack, [](double x) { return c3 * x * x * x - c1 * x * x; }},
    {Ease::OutBack, [](double x) { return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2); }},
    {Ease::InOutBack,
     [](double x) {
         // At x = 0.25 this is 0.25 * (0.5 - 0.5 * c2) / 2 = -0.09968184375, the figure also
         // listed among the fixed values.
         return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                        : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
     }},
    {Ease::InBounce, [](double x) { return 1 - OutBounceRef(1 - x); }},
    {Ease::OutBounce, OutBounceRef},
    {Ease::InOutBounce,
     [](double x) { return x < 0.5 ? (1 - OutBounceRef(1 - 2 * x)) / 2 : (1 + OutBounceRef(2 * x - 1)) / 2; }},
};

TEST(Ease, EveryStandardCurveMatchesItsClosedFormAtManyTimes) {
    // Both ends are included, and 0.36 and 0.72 lie just before the bounce joins at 1/2.75
    // (0.3636) and 2/2.75 (0.7273).
    const double times[] = {0, 0.05, 0.1, 0.2, 0.25, 0.3, 0.36, 0.45, 0.5, 0.55, 0.63, 0.72, 0.75, 0.8, 0.9, 0.95, 1};
    for (const auto& ref : kReferences)
        for (double t : times)
            EXPECT_NEAR(Evaluate(Spec(ref.ease), t), ref.f(t), 1e-12) << engine::tweening::NameOf(ref.ease) << " at " << t;
}

// Plain numbers catch a mistake that the formulas above and Evaluate might share. InBack at 0.5,
// for example, is 2.70158 / 8 - 1.70158 / 4 = -0.0876975.
TEST(Ease, PublishedValuesOfTheOvershootElasticAndBounceFamilies) {
    struct Case {
        Ease ease;
        double t, expected;
    } cases[] = {
        {Ease::InBack, 0.5, -0.0876975},      {Ease::OutBack, 0.5, 1.0876975},   {Ease::InOutBack, 0.25, -0.09968184375},
        {Ease::OutElastic, 0.5, 1.015625},    {Ease::InElastic, 0.5, -0.015625}, {Ease::OutBounce, 0.5, 0.765625},
        {Ease::OutBounce, 0.2, 0.3025},       {Ease::OutBounce, 0.9, 0.988125},  {Ease::InBounce, 0.5, 0.234375},
        {Ease::InOutBounce, 0.25, 0.1171875}, {Ease::OutQuad, 0.25, 0.4375},     {Ease::InOutExpo, 0.25, 0.015625},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Evaluate(Spec(c.ease), c.t), c.expected, 1e-9) << engine::tweening::NameOf(c.ease) << " at " << c.t;
}

TEST(Ease, ShapeSettingsChangeOvershootAndOscillation) {
    // OutBack with overshoot 3 at the half: 1 + 4 * (-1/8) + 3 * (1/4).
    EXPECT_NEAR(Evaluate(Spec(Ease::OutBack, 3), 0.5), 1.25, 1e-12);
    EXPECT_NEAR(Evaluate(Spec(Ease::InBack, 0), 0.5), 0.125, 1e-12);  // no overshoot: a cubic
    // An amplitude below 1 is the default one; a longer period oscillates less often.
    EXPECT_NEAR(Evaluate(Spec(Ease::OutElastic, 0.5), 0.37), Evaluate(Spec(Ease::OutElastic), 0.37), 1e-12);
    // Only a difference is checked here: a period of 0.6 is twice the default 0.3, so the curve
    // has another phase at 0.37.
    EXPECT_NE(Evaluate(Spec(Ease::OutElastic, 1, 0.6), 0.37), Evaluate(Spec(Ease::OutElastic), 0.37));
    // Amplitude scales the swing around the end value, so even a doubled one has to land on 1.
    EXPECT_NEAR(Evaluate(Spec(Ease::OutElastic, 2, 0.6), 1), 1, 1e-12);
}

TEST(Ease, FlashCurvesBlinkTheirCountAndEndOnTheValue) {
    // Three peaks: up over the first fifth, down over the second, ...
    EXPECT_NEAR(Evaluate(Spec(Ease::Flash), 0.1), 0.5, 1e-12);
    EXPECT_NEAR(Evaluate(Spec(Ease::Flash), 0.2), 1, 1e-12);
    // n peaks make 2n - 1 equal segments, so the default three give five of 0.2 each, and the
    // second one falls back to 0.
    EXPECT_NEAR(Evaluate(Spec(Ease::Flash), 0.4), 0, 1e-12);
    EXPECT_NEAR(Evaluate(Spec(Ease::Flash, 2), 0.5), 0.5, 1e-12);  // two peaks: three segments, the middle one falling
    // At 0.1 the first segment is half done; InFlash gives 0.5 * 0.5 = 0.25, and OutFlash below
    // gives 0.5 * (2 - 0.5) = 0.75.
    EXPECT_NEAR(Evaluate(Spec(Ease::InFlash), 0.1), 0.25, 1e-12);
    EXPECT_NEAR(Evaluate(Spec(Ease::OutFlash), 0.1), 0.75, 1e-12);
    // The number of segments is odd, so the last one rises and the blink ends on 1.
    for (Ease e : {Ease::Flash, Ease::InFlash, Ease::OutFlash, Ease::InOutFlash}) {
        EXPECT_NEAR(Evaluate(Spec(e), 0), 0, 1e-12);
        EXPECT_NEAR(Evaluate(Spec(e), 1), 1, 1e-12);
    }
}

TEST(Ease, UnsetCustomAndZeroCurves) {
    // Unset defers to the fallback ease passed as the third argument: 0.25 squared is 0.0625.
    EXPECT_NEAR(Evaluate(Spec(Ease::Unset), 0.25, Ease::InQuad), 0.0625, 1e-12);
    EaseSpec custom = Spec(Ease::INTERNAL_Custom);
    custom.custom = [](double t) { return t * t * t * 2; };
    EXPECT_NEAR(Evaluate(custom, 0.5), 0.25, 1e-12);
    EXPECT_NEAR(Evaluate(Spec(Ease::INTERNAL_Custom), 0.3), 0.3, 1e-12);  // no curve: linear
    // This ease is already at the end value at time 0.
    EXPECT_EQ(Evaluate(Spec(Ease::INTERNAL_Zero), 0), 1);
    // Times outside the loop are clamped.
    EXPECT_EQ(Evaluate(Spec(Ease::OutBack), -1), 0);
    // Unclamped, OutBack at 2 would give 1 + 2.70158 + 1.70158 = 5.40316.
    EXPECT_EQ(Evaluate(Spec(Ease::OutBack), 2), 1);
}

}  // namespace
