// The slider by pointer and keys, through injected input and the event system.
#include "engine/ui/slider.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/image.hpp"
#include "ui_fixture.hpp"

namespace {

using Dir = engine::Slider::Direction;

// Builds one slider at a time and plays pointer and key input to it. Each input helper injects its
// events and then runs one engine step, because the slider reacts only when the event system
// handles the input.
class SliderTest : public ui_test::UiFixture {
protected:
    // A 100 × 20 track at (50, 40) with a fill and a handle area over it.
    engine::Slider* Make(Dir dir, float min, float max, bool whole) {
        auto* go = Add("slider", 50, 40, 100, 20);
        go->AddComponent<engine::Image>();
        auto* fill = Add("fill", 0, 0, 0, 0, go);
        auto* area = Add("area", 0, 0, 100, 20, go);
        auto* handle = Add("handle", 0, 0, 10, 20, area);
        slider = go->AddComponent<engine::Slider>().get();
        slider->SetDirection(dir);
        slider->SetMinValue(min);
        slider->SetMaxValue(max);
        slider->SetWholeNumbers(whole);
        slider->SetFillRect(Rt(fill));
        slider->SetHandleRect(Rt(handle));
        // Attached last, so changes made while the range and direction are set up do not enter the
        // record.
        slider->onValueChanged.AddListener([this](float v) { told.push_back(v); });
        fill_rt = Rt(fill);
        handle_rt = Rt(handle);
        return slider;
    }
    void Press(float x, float y) {
        // The move is injected before the button, so the press lands at the new point.
        engine::Input::InjectMouseMove({x, y});
        engine::Input::InjectMouseButtonDown(0);
        eng->Step();
    }
    void MoveTo(float x, float y) {
        engine::Input::InjectMouseMove({x, y});
        eng->Step();
    }
    void Release() {
        engine::Input::InjectMouseButtonUp(0);
        eng->Step();
    }
    void Key(engine::KeyCode k) {
        engine::Input::InjectKeyTap(k);
        eng->Step();
    }
    engine::Slider* slider = nullptr;
    engine::RectTransform* fill_rt = nullptr;
    engine::RectTransform* handle_rt = nullptr;
    // The values announced by onValueChanged, in order. A silent change leaves it untouched.
    std::vector<float> told;
};

TEST_F(SliderTest, PressAndDragSetTheValueAlongTheTrackAndMoveFillAndHandle) {
    Make(Dir::LeftToRight, 0, 1, false);
    // The track runs from x = 50 to 150, so a press at 75 gives (75 - 50) / 100 = 0.25. The fill's
    // far anchor and the handle's anchor take the same fraction.
    Press(75, 50);
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4);
    EXPECT_NEAR(fill_rt->anchorMax().x, 0.25f, 1e-4);
    EXPECT_NEAR(handle_rt->anchorMin().x, 0.25f, 1e-4);
    MoveTo(125, 55);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
    MoveTo(400, 55);  // past the end: clamped
    EXPECT_FLOAT_EQ(slider->value(), 1);
    Release();
    MoveTo(60, 50);  // released: no more change
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // One announcement each for 0.25, 0.75 and 1; the release and the later move add none.
    ASSERT_EQ(told.size(), 3u);
    EXPECT_FLOAT_EQ(told.back(), 1);
}

TEST_F(SliderTest, DirectionRangeAndWholeNumbersShapeTheValue) {
    // A press at x = 75 is a quarter along the track: 0.75 when read from the right, and 10 + 0.25
    // × 10 = 12.5 in the range 10 to 20. At x = 82 the raw value 3.2 rounds to 3. The vertical
    // cases measure over y = 40 to 60, so 45 is a quarter from the bottom.
    struct Case {
        Dir dir;
        float min, max;
        bool whole;
        float x, y;  // press point
        float want;
    } cases[] = {
        {Dir::RightToLeft, 0, 1, false, 75, 50, 0.75f},
        {Dir::LeftToRight, 10, 20, false, 75, 50, 12.5f},
        {Dir::LeftToRight, 0, 10, true, 82, 50, 3},
        {Dir::BottomToTop, 0, 1, false, 100, 45, 0.25f},
        {Dir::TopToBottom, 0, 1, false, 100, 45, 0.75f},
    };
    for (const auto& c : cases) {
        told.clear();
        Make(c.dir, c.min, c.max, c.whole);
        Press(c.x, c.y);
        Release();
        EXPECT_NEAR(slider->value(), c.want, 1e-4) << static_cast<int>(c.dir) << " " << c.min << ".." << c.max;
        // The next slider takes the same place, so this one is destroyed and a step is run before
        // it is built.
        engine::Engine::Destroy(slider->gameObject());
        eng->Step();
    }
}

TEST_F(SliderTest, ArrowKeysStepAlongItsAxisAndStopAtTheEnds) {
    Make(Dir::LeftToRight, 0, 10, true);
    slider->SetValueWithoutNotify(5);
    EXPECT_TRUE(told.empty());
    // Arrow keys go to the selected object, so without this the taps below would not reach the
    // slider.
    slider->Select();
    Key(engine::KeyCode::RightArrow);
    EXPECT_FLOAT_EQ(slider->value(), 6);
    Key(engine::KeyCode::LeftArrow);
    Key(engine::KeyCode::LeftArrow);
    EXPECT_FLOAT_EQ(slider->value(), 4);
    Key(engine::KeyCode::UpArrow);  // across the axis: the value stays
    EXPECT_FLOAT_EQ(slider->value(), 4);
    // The key across the axis left no entry, nor did SetValueWithoutNotify.
    EXPECT_EQ(told, (std::vector<float>{6, 5, 4}));
    slider->SetWholeNumbers(false);
    slider->SetMaxValue(1);  // re-clamps and announces
    EXPECT_FLOAT_EQ(slider->value(), 1);
    Key(engine::KeyCode::RightArrow);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    // Without whole numbers a key moves the value by a tenth of the range, here 0.1.
    Key(engine::KeyCode::LeftArrow);
    EXPECT_NEAR(slider->value(), 0.9f, 1e-5);
    slider->SetInteractable(false);
    Key(engine::KeyCode::LeftArrow);
    EXPECT_NEAR(slider->value(), 0.9f, 1e-5);
}

}  // namespace
