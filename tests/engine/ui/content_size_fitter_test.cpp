/*
 * Checks that a content size fitter sizes a RectTransform to the preferred height of the text
 * beside it. One test changes the text and steps the engine, counting size changes to show that
 * layout settles; the other forces a rebuild without a step. Both start from a height of 5, too
 * small for the text.
 */
#include "engine/ui/content_size_fitter.hpp"

#include <gtest/gtest.h>

#include "engine/ui/text.hpp"
#include "ui_fixture.hpp"

namespace {

using Fit = engine::ContentSizeFitter::FitMode;

// A fitter that counts its size-change steps, as derived fitters extend it.
struct CountingFitter : engine::ContentSizeFitter {
    int steps = 0;
    // Runs the base behaviour first, so counting does not replace the fitter's own handling.
    void OnRectTransformDimensionsChange() override {
        ContentSizeFitter::OnRectTransformDimensionsChange();
        ++steps;
    }
};

class FitterTest : public ui_test::UiFixture {};

TEST_F(FitterTest, GrowsToTheTextAndFollowsItsChanges) {
    auto* go = Add("line", 0, 0, 120, 5);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText("one");
    auto* fitter = go->AddComponent<CountingFitter>().get();
    fitter->SetVerticalFit(Fit::PreferredSize);
    eng->Step();
    float one_line = Rt(go)->rect().height;
    EXPECT_NEAR(one_line, text->preferredHeight(), 0.01);
    EXPECT_GT(one_line, 10);
    EXPECT_EQ(Rt(go)->rect().width, 120);  // unconstrained axis kept
    EXPECT_EQ(fitter->steps, 1);
    text->SetText("one\ntwo\nthree");
    eng->Step();
    // Three lines against one; the factor 2.5 leaves some slack below an exact tripling.
    EXPECT_GT(Rt(go)->rect().height, 2.5f * one_line);
    EXPECT_EQ(fitter->steps, 2);
    eng->Step();  // settled: no further size change
    EXPECT_EQ(fitter->steps, 2);
}

TEST_F(FitterTest, ImmediateRebuildSizesADisabledThenEnabledFitterAtOnce) {
    auto* go = Add("row", 0, 0, 80, 5);
    go->AddComponent<engine::Text>()->SetText("a\nb");
    auto fitter = go->AddComponent<engine::ContentSizeFitter>();
    fitter->SetVerticalFit(Fit::PreferredSize);
    fitter->SetEnabled(false);
    eng->Step();
    // A disabled fitter leaves the height as Add set it.
    EXPECT_EQ(Rt(go)->rect().height, 5);
    fitter->SetEnabled(true);
    engine::ForceRebuildLayoutImmediate(Rt(go));
    EXPECT_GT(Rt(go)->rect().height, 20);
}

}  // namespace
