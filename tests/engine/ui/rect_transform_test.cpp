/*
 * Checks how a rectangle is placed from its anchors, pivot, size delta and anchored position, and
 * how that placement reacts to change. Objects are built with the fixture's Add, altered through
 * setters and read back without an engine step, so the layout has to be current as soon as a
 * setter returns. Further cases resize a parent, move between local and anchored position, and
 * copy an object with Instantiate.
 */
#include "engine/ui/rect_transform.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::RectTransform;
using engine::Vector2;

class RectTransformTest : public ui_test::UiFixture {};

// The parent is the 200 × 100 canvas (pivot in the middle).
TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceTheRectangle) {
    // The expected numbers follow from the 200 × 100 parent. In the inset case the anchors span
    // the whole parent, so the size is 200 - 20 by 100 - 10, or 180 × 90, and pivot (0, 1) puts
    // the local rect at y -90 to 0. The pivot lands at (0, 100) + (10, -5) = (10, 95) on the
    // canvas, which leaves the lower-left corner at (10, 5).
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        engine::Rect rect;  // local
        Vector2 worldMin;  // lower-left corner on the canvas
    } cases[] = {
        {"point anchor bottom-left", {0, 0}, {0, 0}, {0, 0}, {50, 20}, {10, 5}, {0, 0, 50, 20}, {10, 5}},
        {"centred pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {0, 0}, {-20, -10, 40, 20}, {80, 40}},
        {"stretch full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {-100, -50, 200, 100}, {0, 0}},
        {"stretch with inset", {0, 0}, {1, 1}, {0, 1}, {-20, -10}, {10, -5}, {0, -90, 180, 90}, {10, 5}},
        {"top-right anchor", {1, 1}, {1, 1}, {1, 1}, {30, 30}, {-5, -5}, {-30, -30, 30, 30}, {165, 65}},
    };
    for (const auto& c : cases) {
        auto* go = Add(c.what, 0, 0, 1, 1);
        auto* rt = Rt(go);
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        EXPECT_EQ(rt->rect(), c.rect) << c.what;
        engine::Vector3 corners[4];
        rt->GetWorldCorners(corners);
        EXPECT_NEAR(corners[0].x, c.worldMin.x, 1e-4) << c.what;
        EXPECT_NEAR(corners[0].y, c.worldMin.y, 1e-4) << c.what;
    }
}

struct SizeWatcher : engine::UIBehaviour {
    int changes = 0;
    void OnRectTransformDimensionsChange() override { ++changes; }
};

TEST_F(RectTransformTest, ParentResizeRelaysOutStretchedChildrenAndTellsThem) {
    auto* panel = Add("panel", 0, 0, 100, 50);
    auto* child = Add("child", 0, 0, 0, 0, panel);
    Rt(child)->SetAnchorMax({1, 1});  // stretch over the panel
    // Added after the anchors are set, so the count holds only what the panel's changes cause.
    auto* watcher = child->AddComponent<SizeWatcher>().get();
    EXPECT_EQ(Rt(child)->rect().width, 100);
    Rt(panel)->SetSizeDelta({160, 50});
    EXPECT_EQ(Rt(child)->rect().width, 160);
    EXPECT_EQ(watcher->changes, 1);
    Rt(panel)->SetAnchoredPosition({5, 5});  // moving is not resizing
    EXPECT_EQ(watcher->changes, 1);
}

TEST_F(RectTransformTest, LocalPositionAndAnchoredPositionStayInStep) {
    auto* go = Add("a", 10, 20, 30, 30);
    auto* rt = Rt(go);
    rt->SetLocalPosition({-50, -20, 3});
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{50, 30}));  // anchors at the canvas's lower-left (-100, -50)
    // Only x and y follow from the anchored position; the z of 3 set above must survive.
    rt->SetAnchoredPosition({0, 0});
    EXPECT_EQ(rt->localPosition(), (engine::Vector3{-100, -50, 3}));
}

TEST_F(RectTransformTest, InstantiateCopiesThePlacement) {
    auto* go = Add("orig", 12, 7, 40, 16);
    Rt(go)->SetPivot({0.25f, 0.75f});
    // The copy goes under the same canvas as the original, which is what makes the two world
    // positions comparable below.
    auto copy = engine::Engine::Instantiate(*go, canvas->transform());
    auto* rt = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->pivot(), (Vector2{0.25f, 0.75f}));
    EXPECT_EQ(rt->sizeDelta(), (Vector2{40, 16}));
    EXPECT_EQ(rt->anchoredPosition(), (Vector2{12, 7}));
    EXPECT_EQ(rt->position(), Rt(go)->position());
}

}  // namespace
