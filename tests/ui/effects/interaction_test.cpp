// ButtonColorChange, EditToggle, CustomContentSizeFitter and
// ScrollRectAutoScroll in a running engine, driven by injected input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "ui/button_color_change.hpp"
#include "ui/custom_content_size_fitter.hpp"
#include "ui/edit_toggle.hpp"
#include "ui/scroll_rect_auto_scroll.hpp"

namespace {

using engine::Color;

class InteractionTest : public ui_test::UiFixture {};

// ---------- ButtonColorChange ----------

TEST_F(InteractionTest, ButtonColorChangeTintsTheImagesActiveAtStartAndRestoresThem) {
    auto* root = Add("button", 0, 0, 80, 30);
    auto* own = root->AddComponent<engine::Image>().get();
    // An unusual colour with its own alpha, so that restoring a default or dropping the alpha
    // would show.
    own->SetColor({0.1f, 0.2f, 0.3f, 0.4f});
    auto* button = root->AddComponent<engine::Button>().get();
    engine::ColorBlock colors;
    colors.pressedColor = {0.5f, 0.25f, 0.125f, 1};
    // If it were applied, the pressed red of 0.5 would come out as 1, and the comparisons with
    // pressedColor would fail.
    colors.colorMultiplier = 2;  // not applied to the tint
    button->SetColors(colors);
    auto* child = Add("icon", 0, 0, 10, 10, root)->AddComponent<engine::Image>().get();
    child->SetColor(Color::green());
    auto* hiddenGo = Add("hidden", 0, 0, 10, 10, root);
    auto* hidden = hiddenGo->AddComponent<engine::Image>().get();
    hidden->SetColor(Color::blue());
    // Has to be inactive before the first step, since only images active at start are recorded.
    hiddenGo->SetActive(false);
    auto* change = root->AddComponent<Script::ButtonColorChange>().get();
    eng->Step();  // start: records the images
    auto* late = Add("late", 0, 0, 10, 10, root)->AddComponent<engine::Image>().get();
    late->SetColor(Color::red());
    // Active again before the tint, which shows that the record taken at start decides and not the
    // state at the time of the press.
    hiddenGo->SetActive(true);

    change->DownChangeColors();
    EXPECT_EQ(own->color(), colors.pressedColor);
    EXPECT_EQ(child->color(), colors.pressedColor);
    EXPECT_EQ(hidden->color(), Color::blue());
    EXPECT_EQ(late->color(), Color::red());

    change->UpChangeColors();
    EXPECT_EQ(own->color(), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(child->color(), Color::green());
}

TEST_F(InteractionTest, ButtonColorChangeWithoutAButtonFailsOnDownOnly) {
    auto* go = Add("plain", 0, 0, 20, 20);
    auto* image = go->AddComponent<engine::Image>().get();
    image->SetColor(Color::red());
    auto* change = go->AddComponent<Script::ButtonColorChange>().get();
    // Has neither an Image nor a Button, unlike `change`, which lacks only the Button.
    auto* empty = Add("empty", 0, 0, 5, 5)->AddComponent<Script::ButtonColorChange>().get();
    eng->Step();
    EXPECT_THROW(change->DownChangeColors(), engine::InvalidOperationException);
    // Still red, so the missing button is noticed before any image is tinted.
    EXPECT_EQ(image->color(), Color::red());
    image->SetColor(Color::blue());
    // Restoring needs neither a button nor an earlier successful press: the recorded red replaces
    // the blue set in between.
    change->UpChangeColors();
    EXPECT_EQ(image->color(), Color::red());
    EXPECT_NO_THROW(empty->DownChangeColors());  // nothing recorded, nothing to tint
}

// ---------- EditToggle ----------

struct ToggleCase {
    const char* name;
    bool withOn, withOff;
};

class EditToggleStates : public InteractionTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(EditToggleStates, ShowsTheObjectOfTheStateOnlyWhenBothAreSet) {
    const ToggleCase& c = GetParam();
    auto* go = Add("toggle", 0, 0, 20, 20);
    // Only the toggle's own object gets an Image. The two state objects have none and so cannot
    // catch the click at (10, 10).
    go->AddComponent<engine::Image>();  // takes the click
    auto* on = Add("on", 0, 0, 5, 5);
    auto* off = Add("off", 0, 0, 5, 5);
    auto* toggle = go->AddComponent<Script::Component::EditToggle>().get();
    // Both objects exist in every case and only the assignment varies, so the checks can also see
    // that an unassigned object is left alone.
    if (c.withOn) toggle->SetOnObj(on);
    if (c.withOff) toggle->SetOffObj(off);
    eng->Step();
    // No refresh at wake: the scene's setup stands.
    EXPECT_TRUE(on->activeSelf());
    EXPECT_TRUE(off->activeSelf());
    // With one object missing the toggle changes neither, so both stay active. Hence the `!both`
    // below: the object of the other state is hidden only if both are set.
    const bool both = c.withOn && c.withOff;

    toggle->SetIsOn(true);
    EXPECT_EQ(on->activeSelf(), true);
    EXPECT_EQ(off->activeSelf(), !both);
    toggle->SetIsOn(false);
    EXPECT_EQ(on->activeSelf(), !both);
    EXPECT_EQ(off->activeSelf(), true);
    // A click flips it through the same event.
    engine::Input::InjectClick({10, 10});
    eng->Step();
    // SetIsOn(false) came last, so a single click turns it on.
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(off->activeSelf(), !both);
}

INSTANTIATE_TEST_SUITE_P(Objects, EditToggleStates,
                         ::testing::Values(ToggleCase{"Both", true, true}, ToggleCase{"OnlyOn", true, false},
                                           ToggleCase{"OnlyOff", false, true}, ToggleCase{"None", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------- CustomContentSizeFitter ----------

TEST_F(InteractionTest, CustomFitterCallsBackAfterItsOwnSizeChangeStep) {
    // Starts 5 high, less than a line of text, so a height above 10 after the first step must come
    // from the fitter.
    auto* go = Add("label", 0, 0, 120, 5);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText("one");
    auto* fitter = go->AddComponent<Script::Component::CustomContentSizeFitter>().get();
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    eng->Step();
    const float oneLine = Rt(go)->rect().height;
    EXPECT_GT(oneLine, 10);  // unset callback: a plain fitter

    std::vector<float> seen;
    // Reads the height inside the callback, so the value recorded tells whether the new size was
    // already in place when it was called.
    fitter->extraFunc = [&] { seen.push_back(Rt(go)->rect().height); };
    text->SetText("one\ntwo\nthree");
    eng->Step();
    // One call for one change of text, even if layout needs more than one pass.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GT(seen[0], 2.5f * oneLine);
    eng->Step();
    EXPECT_EQ(seen.size(), 1u);  // settled: no further calls
}

// ---------- ScrollRectAutoScroll ----------

class AutoScrollTest : public InteractionTest {
protected:
    void SetUp() override {
        // Installed before the fixture's set-up, so the engine runs on hand-driven time from the
        // beginning. TearDown removes it in the reverse order.
        engine::Clock::Install(clock);
        InteractionTest::SetUp();
        // Otherwise the arrow keys injected by the tests could also move the selection.
        events->sendNavigationEvents = false;  // the tests choose the selection
        // The view covers 0 to 100 by 0 to 50, so the pointer at (190, 90) does not count as being
        // over it.
        engine::Input::InjectMouseMove({190, 90});  // away from the view
    }
    void TearDown() override {
        InteractionTest::TearDown();
        engine::Clock::Install(nullptr);
    }
    // Steps one frame of 50 ms.
    void Frame() {
        // Time moves before the step, so that this frame already sees the 50 ms.
        clock->AdvanceMillis(50);
        eng->Step();
    }
    // A 100 × 50 view over `count` buttons of 100 × 40 in a column.
    void Build(int count, bool withScrollRect = true) {
        view = Add("view", 0, 0, 100, 50);
        view->AddComponent<engine::Image>();
        // Without a ScrollRect `scroll` stays null, so Y() and the tests' own scrolling need the
        // default argument.
        if (withScrollRect) scroll = view->AddComponent<engine::ScrollRect>().get();
        auto* content = Add("content", 0, 0, 100, 40.f * count, view);
        auto* rt = Rt(content);
        // Anchors and pivot at the top left with position 0 line up the tops of content and view,
        // and the rest hangs below. Five buttons make 200 of height in a view of 50.
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({0, 1});
        rt->SetPivot({0, 1});
        rt->SetAnchoredPosition({0, 0});
        if (scroll) {
            scroll->SetContent(rt);
            scroll->horizontal = false;
            scroll->movementType = engine::ScrollRect::MovementType::Clamped;
            // With inertia off and movement clamped, the view moves only when the component or the
            // test moves it.
            scroll->inertia = false;
        }
        for (int i = 0; i < count; ++i) {
            // Puts item 0 at the top: with five buttons it gets y 160, and item 4 gets 0.
            auto* item = Add("item" + std::to_string(i), 0, 40.f * (count - 1 - i), 100, 40, content);
            item->AddComponent<engine::Image>();
            items.push_back(item->AddComponent<engine::Button>().get());
        }
        auto_ = view->AddComponent<Script::Utility::ScrollRectAutoScroll>().get();
    }
    // Vertical position from 1 at the top to 0 at the bottom.
    float Y() const { return scroll->normalizedPosition().y; }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::GameObject* view = nullptr;
    engine::ScrollRect* scroll = nullptr;
    std::vector<engine::Button*> items;
    Script::Utility::ScrollRectAutoScroll* auto_ = nullptr;
};

TEST_F(AutoScrollTest, HeldMovementKeysTargetTheSelectedElementsPlace) {
    Build(5);
    Frame();
    // The target is 1 - i / (count - 1), so with five buttons each place is a quarter apart: item
    // 1 gives 1 - 1/4 = 0.75.
    const float expected[] = {1, 0.75f, 0.5f, 0.25f, 0};
    // Jumps up and down the list, so that each target is reached from a different position and not
    // from its neighbour.
    for (int i : {2, 0, 4, 1, 3}) {
        events->SetSelectedGameObject(items[static_cast<size_t>(i)]->gameObject());
        engine::Input::InjectKeyDown(engine::KeyCode::DownArrow);
        Frame();
        EXPECT_FLOAT_EQ(auto_->NextScrollPosition().y, expected[i]) << i;
        EXPECT_FLOAT_EQ(auto_->NextScrollPosition().x, 0);
        EXPECT_NEAR(Y(), expected[i], 1e-5) << i;  // set at once, also while gliding
        engine::Input::InjectKeyUp(engine::KeyCode::DownArrow);
        // A frame with the key up, so the next round begins with a fresh press.
        Frame();
    }
}

TEST_F(AutoScrollTest, StartJumpsToTheSelectionThenGlidesWithoutKeys) {
    Build(5);
    // Selected before the first frame, because the jump at start goes to whatever is selected
    // then.
    events->SetSelectedGameObject(items[4]->gameObject());
    Frame();  // start: quick scroll to the bottom
    EXPECT_NEAR(Y(), 0, 1e-5);
    EXPECT_NEAR(auto_->NextScrollPosition().y, 0, 1e-5);
    // Scrolled away by hand while the pointer is out: glides back, half the
    // way per 50 ms frame at speed 10.
    scroll->SetVerticalNormalizedPosition(1);
    Frame();
    EXPECT_NEAR(Y(), 0.5f, 1e-4);
    Frame();
    // Half of what remains and not a fixed step: 10 times 0.05 s is 0.5, so the distance to 0 goes
    // from 1 to 0.5 to 0.25.
    EXPECT_NEAR(Y(), 0.25f, 1e-4);
}

TEST_F(AutoScrollTest, WhileThePointerIsOverTheViewTheComponentFollowsIt) {
    Build(5);
    events->SetSelectedGameObject(items[0]->gameObject());
    Frame();
    engine::PointerEventData data(events);
    // Called directly, because the injected pointer stays outside the view.
    auto_->OnPointerEnter(data);
    scroll->SetVerticalNormalizedPosition(0.3f);
    Frame();
    EXPECT_NEAR(Y(), 0.3f, 1e-5);
    // Item 0 is selected and would ask for 1. While the pointer is over the view, the target takes
    // the hand-set position instead, so nothing pulls it back.
    EXPECT_NEAR(auto_->NextScrollPosition().y, 0.3f, 1e-5);
    // Keys still move the view at once.
    events->SetSelectedGameObject(items[2]->gameObject());
    engine::Input::InjectKeyDown(engine::KeyCode::RightArrow);
    Frame();
    // Item 2 of five lies at 1 - 2/4 = 0.5 and is reached in one frame, although the pointer is
    // still over the view.
    EXPECT_NEAR(Y(), 0.5f, 1e-5);
    engine::Input::InjectKeyUp(engine::KeyCode::RightArrow);
    auto_->OnPointerExit(data);
    EXPECT_FALSE(auto_->MouseOver());
}

TEST_F(AutoScrollTest, SelectionsOutsideTheContentAndSingleElementsNeedNoScrolling) {
    Build(1);
    // A selectable button that is not a child of the content, so it has no place in the list to
    // scroll to.
    auto* outside = Add("outside", 150, 0, 20, 20);
    outside->AddComponent<engine::Button>();
    Frame();
    scroll->SetVerticalNormalizedPosition(1);
    events->SetSelectedGameObject(outside);
    engine::Input::InjectKeyDown(engine::KeyCode::UpArrow);
    Frame();
    EXPECT_FLOAT_EQ(auto_->NextScrollPosition().y, 1);  // untouched start value
    // The single element targets the top instead of dividing 0 by 0.
    events->SetSelectedGameObject(items[0]->gameObject());
    // The up key is still held, so this frame computes a target for the new selection.
    Frame();
    EXPECT_FLOAT_EQ(auto_->NextScrollPosition().y, 1);
    // Checks the view itself as well as the target, since a NaN passed on to the ScrollRect would
    // spoil its position.
    EXPECT_FALSE(std::isnan(Y()));
}

TEST_F(AutoScrollTest, WithoutAScrollViewEveryFrameReportsAnError) {
    Build(3, /*withScrollRect=*/false);
    Frame();
    Frame();
    int errors = 0;
    for (auto& [type, text] : logs)
        if (text.find("ScrollRectAutoScroll needs a ScrollRect") != std::string::npos) ++errors;
    // Two frames, two errors: the missing ScrollRect is reported each frame and not just once at
    // start.
    EXPECT_EQ(errors, 2);
}

}  // namespace
