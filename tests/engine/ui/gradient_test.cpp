/*
 * Checks how a gradient turns separate colour and alpha keys into one colour: blending between
 * keys, holding the end values outside them, stepping in Fixed mode, and the result of a fresh
 * gradient.
 */
#include "engine/ui/gradient.hpp"

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::Gradient;

TEST(Gradient, EvaluatesColourAndAlphaKeysSeparately) {
    Gradient g;
    g.SetKeys({{Color::red(), 0}, {Color::blue(), 1}}, {{1, 0}, {0, 0.5f}});
    struct Case {
        float t;
        Color expected;
    } cases[] = {{-1, {1, 0, 0, 1}}, {0, {1, 0, 0, 1}}, {0.25f, {0.75f, 0, 0.25f, 0.5f}}, {0.5f, {0.5f, 0, 0.5f, 0}},
                 {1, {0, 0, 1, 0}},  {2, {0, 0, 1, 0}}};
    // At 0.25 the colour is a quarter of the way to blue, while alpha is already halfway to its
    // key at 0.5.
    for (auto c : cases) {
        Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5) << c.t;
        EXPECT_NEAR(got.b, c.expected.b, 1e-5) << c.t;
        EXPECT_NEAR(got.a, c.expected.a, 1e-5) << c.t;
    }
}

TEST(Gradient, KeysAreSortedAndFixedModeStepsToTheNextKey) {
    Gradient g;
    g.SetKeys({{Color::blue(), 1}, {Color::red(), 0}, {Color::green(), 0.5f}}, {});
    EXPECT_EQ(g.colorKeys().front().color, Color::red());
    g.mode = engine::GradientMode::Fixed;
    // 0.2 lies between red at 0 and green at 0.5 and takes the later key.
    EXPECT_EQ(g.Evaluate(0.2f), Color::green());
    EXPECT_EQ(g.Evaluate(0.7f), Color::blue());
}

TEST(Gradient, DefaultIsOpaqueWhite) { EXPECT_EQ(Gradient().Evaluate(0.3f), Color::white()); }

}  // namespace
