// A vertical scrollbar wired to a scroll view: dragged, paged and stepped by
// injected pointer and keys, and following the view when it moves.
#include "engine/ui/scrollbar.hpp"

#include <gtest/gtest.h>

#include "engine/ui/image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Scrollbar;

class ScrollbarTest : public ui_test::UiFixture {
protected:
    // A 100 × 100 view at (0, 0) over 100 × 400 content anchored to its top,
    // and a 20 × 100 bar at (150, 0) whose handle moves in a track filling it.
    void SetUp() override {
        UiFixture::SetUp();
        auto* view_go = Add("view", 0, 0, 100, 100);
        view_go->AddComponent<engine::Image>();
        view = view_go->AddComponent<engine::ScrollRect>().get();
        auto* content = Rt(Add("content", 0, 0, 100, 400, view_go));
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({0, 1});
        content->SetPivot({0, 1});
        content->SetAnchoredPosition({0, 0});
        view->SetContent(content);
        view->horizontal = false;
        view->movementType = engine::ScrollRect::MovementType::Clamped;
        auto* bar_go = Add("bar", 150, 0, 20, 100);
        bar_go->AddComponent<engine::Image>();
        auto* track = Add("track", 0, 0, 20, 100, bar_go);
        auto* handle = Add("handle", 0, 0, 0, 0, track);
        handle->AddComponent<engine::Image>();
        bar = bar_go->AddComponent<Scrollbar>().get();
        bar->SetDirection(Scrollbar::Direction::BottomToTop);
        bar->SetHandleRect(Rt(handle));
        view->SetVerticalScrollbar(bar);
        handle_rt = Rt(handle);
    }
    void Pointer(float y, bool down, bool up) {
        engine::Input::InjectMouseMove({160, y});
        if (down) engine::Input::InjectMouseButtonDown(0);
        if (up) engine::Input::InjectMouseButtonUp(0);
        eng->Step();
    }
    engine::ScrollRect* view = nullptr;
    Scrollbar* bar = nullptr;
    engine::RectTransform* handle_rt = nullptr;
};

TEST_F(ScrollbarTest, TheBarShowsTheVisibleShareAndDraggingItScrollsTheView) {
    eng->Step();
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);
    EXPECT_FLOAT_EQ(bar->value(), 1);  // the top is shown
    EXPECT_FLOAT_EQ(handle_rt->anchorMin().y, 0.75f);
    EXPECT_FLOAT_EQ(handle_rt->anchorMax().y, 1);
    Pointer(90, true, false);   // grab the handle 15 above its lower edge
    Pointer(40, false, false);  // its lower edge now at 25 of the 75 it may travel
    EXPECT_NEAR(bar->value(), 1.f / 3, 1e-4);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1.f / 3, 1e-4);
    Pointer(-50, false, false);  // past the bottom: clamped
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
    Pointer(-50, false, true);
    Pointer(90, false, false);  // released: the bar stays
    EXPECT_FLOAT_EQ(bar->value(), 0);
}

TEST_F(ScrollbarTest, PagingKeysAndTheWheelMoveBarAndViewTogether) {
    eng->Step();
    Pointer(10, true, true);  // below the handle: one page (its size) down
    EXPECT_NEAR(bar->value(), 0.75f, 1e-4);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.75f, 1e-4);
    bar->Select();
    engine::Input::InjectKeyTap(engine::KeyCode::DownArrow);
    eng->Step();
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.65f, 1e-4);
    // The view scrolled by the wheel: the bar follows without announcing.
    int told = 0;
    bar->onValueChanged.AddListener([&](float) { ++told; });
    view->SetVerticalNormalizedPosition(0.2f);
    EXPECT_NEAR(bar->value(), 0.2f, 1e-4);
    EXPECT_EQ(told, 0);
    // Unhooked: the bar no longer moves the view.
    view->SetVerticalScrollbar(nullptr);
    bar->SetValue(0.9f);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 0.2f, 1e-4);
}

}  // namespace
