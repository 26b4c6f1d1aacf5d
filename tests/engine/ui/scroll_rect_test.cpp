/*
 * Drives a vertical scroll view through its normalised position, the wheel and a pointer drag, and
 * checks where the content ends up. Each test builds its view with View and reads the content's
 * anchored y or the normalised position back. Wheel, drag and spring-back take effect only in an
 * engine step, so those tests inject input or advance the manual clock first and then call Step.
 */
#include "engine/ui/scroll_rect.hpp"

#include <gtest/gtest.h>

#include "engine/clock.hpp"
#include "engine/ui/image.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::ScrollRect;
using engine::Vector2;

class ScrollRectTest : public ui_test::UiFixture {
protected:
    // The manual clock goes in before the engine is created and comes out after it is destroyed,
    // so the engine spends its whole life on time that the test moves by hand.
    void SetUp() override {
        engine::Clock::Install(clock);
        UiFixture::SetUp();
    }
    void TearDown() override {
        UiFixture::TearDown();
        engine::Clock::Install(nullptr);
    }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    // A 100 × 50 viewport at (0, 0) holding content of 100 × h anchored to its top.
    ScrollRect* View(float contentHeight, ScrollRect::MovementType type = ScrollRect::MovementType::Clamped) {
        auto* view = Add("view", 0, 0, 100, 50);
        view->AddComponent<engine::Image>();
        auto* scroll = view->AddComponent<ScrollRect>().get();
        auto* content = Add("content", 0, 0, 100, contentHeight, view);
        auto* rt = Rt(content);
        // With anchors and pivot at the top-left, the anchored y is how far the content has moved
        // up: 0 shows its top, and contentHeight - 50 shows its bottom.
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({0, 1});
        rt->SetPivot({0, 1});
        rt->SetAnchoredPosition({0, 0});
        scroll->SetContent(rt);
        scroll->horizontal = false;
        scroll->movementType = type;
        return scroll;
    }
};

TEST_F(ScrollRectTest, NormalisedPositionRunsFromTopOneToBottomZero) {
    auto* scroll = View(150);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);  // top shown
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 100);  // moved up by the hidden 100
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);
    // Halfway through the hidden 100 px: y = (1 - 0.5) × 100 = 50.
    scroll->SetNormalizedPosition({0, 0.5f});
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 50);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 0.5f);
}

TEST_F(ScrollRectTest, ClampedViewsLimitThePositionElasticOnesSpringBack) {
    auto* clamped = View(150);
    clamped->SetVerticalNormalizedPosition(-1);
    EXPECT_FLOAT_EQ(clamped->verticalNormalizedPosition(), 0);
    // The next view is built on the same rectangle, so this one is switched off first.
    clamped->gameObject()->SetActive(false);

    auto* elastic = View(150, ScrollRect::MovementType::Elastic);
    // An elastic view accepts a position past its end: -0.5 stands for y = 150, which is 50 px
    // beyond the bottom. The 60 steps of 16 ms below, just under a second, have to pull it back to
    // within 0.05, or 5 px.
    elastic->SetVerticalNormalizedPosition(-0.5f);
    EXPECT_FLOAT_EQ(elastic->verticalNormalizedPosition(), -0.5f);
    for (int i = 0; i < 60; ++i) {
        clock->AdvanceMillis(16);
        eng->Step();
    }
    EXPECT_NEAR(elastic->verticalNormalizedPosition(), 0, 0.05);
}

TEST_F(ScrollRectTest, ContentThatFitsDoesNotMove) {
    auto* scroll = View(30);
    // With 30 px of content in a 50 px view nothing is hidden, so there is no range to move in and
    // y must stay 0.
    scroll->SetVerticalNormalizedPosition(0.3f);
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 0);
}

TEST_F(ScrollRectTest, ScrollWheelAndValueChangedEvent) {
    auto* scroll = View(150);
    std::vector<Vector2> seen;
    scroll->onValueChanged.AddListener([&](Vector2 v) { seen.push_back(v); });
    // Two wheel units times 10 move the content up 20 px; of the hidden 100 px that gives 1 - 0.2
    // = 0.8.
    scroll->scrollSensitivity = 10;
    engine::Input::InjectMouseMove({50, 25});
    engine::Input::InjectScroll({0, -2});  // wheel down shows lower content
    eng->Step();
    EXPECT_FLOAT_EQ(scroll->content()->anchoredPosition().y, 20);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.back().y, 0.8f, 1e-5);
}

TEST_F(ScrollRectTest, DraggingMovesTheContentWithThePointer) {
    auto* scroll = View(150);
    engine::Input::InjectMouseMove({50, 10});
    engine::Input::InjectMouseButtonDown(0);
    eng->Step();
    // Each move gets its own step, so the event system sees a drag in stages and not one jump.
    for (float y : {20.f, 30.f, 40.f}) {
        engine::Input::InjectMouseMove({50, y});
        eng->Step();
    }
    engine::Input::InjectMouseButtonUp(0);
    eng->Step();
    // The first 10 px reach the drag threshold; the rest move the content.
    EXPECT_NEAR(scroll->content()->anchoredPosition().y, 20, 0.01);
}

}  // namespace

namespace {
// A short list's content rests at the top of its view whether it starts
// exactly there, below it or above it (a 50-high view, 20-high content).
TEST_F(ScrollRectTest, ContentShorterThanTheViewRestsAtTheTop) {
    for (auto type : {ScrollRect::MovementType::Clamped, ScrollRect::MovementType::Elastic}) {
        for (float start : {0.f, -10.f, 15.f}) {
            auto* scroll = View(20, type);
            // The offset is written straight to the rectangle, past the scroll view's own setters,
            // so the correction has to come from the steps below, three seconds in all.
            scroll->content()->SetAnchoredPosition({0, start});
            for (int i = 0; i < 30; ++i) {
                clock->AdvanceMillis(100);
                eng->Step();
            }
            EXPECT_NEAR(scroll->content()->anchoredPosition().y, 0, 0.01) << "start " << start << " type "
                                                                          << static_cast<int>(type);
            scroll->gameObject()->SetActive(false);
        }
    }
}
}  // namespace
