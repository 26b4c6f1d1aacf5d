/*
 * Checks the input state a game polls by injecting keys, clicks, scrolls and button values and
 * then stepping the engine frame by frame. An injected event waits for the next Step, which turns
 * it into the down, held and up flags and the axis values that the tests read; one more Step
 * clears whatever lasts a single frame. Input is reached through static calls, so its state
 * outlives a test, and the fixture resets it before and after each one.
 */
#include "engine/ui/input.hpp"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"

namespace {

using engine::Input;
using engine::KeyCode;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    engine::Engine eng;
};

TEST_F(InputTest, NamedButtonsGoDownForOneFrameAndStayHeld) {
    struct Case {
        const char* button;
        KeyCode key;
        float axis;
    } cases[] = {{"Horizontal", KeyCode::RightArrow, 1}, {"Horizontal", KeyCode::A, -1},
                 {"Vertical", KeyCode::UpArrow, 1},      {"Vertical", KeyCode::S, -1}};
    // Each axis is tried with a key for either direction. The release at the end of a pass must
    // bring the axis back to 0, because the next case may use the same axis and has to start from
    // rest.
    for (auto c : cases) {
        Input::InjectKeyDown(c.key);
        EXPECT_FALSE(Input::GetButton(c.button)) << "applies at the next frame";
        eng.Step();
        EXPECT_TRUE(Input::GetButtonDown(c.button)) << c.button;
        EXPECT_TRUE(Input::GetButton(c.button));
        EXPECT_EQ(Input::GetAxisRaw(c.button), c.axis);
        eng.Step();
        EXPECT_FALSE(Input::GetButtonDown(c.button));
        EXPECT_TRUE(Input::GetButton(c.button));
        Input::InjectKeyUp(c.key);
        eng.Step();
        EXPECT_TRUE(Input::GetButtonUp(c.button));
        EXPECT_FALSE(Input::GetButton(c.button));
        EXPECT_EQ(Input::GetAxisRaw(c.button), 0);
    }
}

TEST_F(InputTest, ATapIsDownAndUpInTheSameFrame) {
    Input::InjectKeyTap(KeyCode::Space);
    eng.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    // Space also drives the Submit button, so the tap shows up under that name too.
    EXPECT_TRUE(Input::GetButtonDown("Submit"));
}

TEST_F(InputTest, MousePositionButtonsAndScroll) {
    Input::InjectClick({12, 34});
    Input::InjectScroll({0, 2});
    eng.Step();
    EXPECT_EQ(Input::mousePosition(), (engine::Vector3{12, 34, 0}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mouseScrollDelta(), (engine::Vector2{0, 2}));
    // The axis reports the pointer's travel since the previous frame: from 0 after Reset to 12
    // gives 12, and the following frame without motion gives 0.
    EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 12);
    eng.Step();
    EXPECT_EQ(Input::mouseScrollDelta(), (engine::Vector2{0, 0}));
    EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0);
}

TEST_F(InputTest, InjectedButtonValuesAreHeldUntilChanged) {
    // Each step: the value injected, then what the next frame reads.
    struct Step {
        const char* button;
        float value;
        float axis;
        bool down, up;
    } steps[] = {
        {"Horizontal", 1, 1, true, false},    {"Horizontal", 1, 1, false, false},  // still held: no new down
        {"Horizontal", -1, -1, true, true},   // right released, left pressed
        {"Horizontal", 0, 0, false, true},    {"Vertical", -0.5f, -1, true, false},
        {"Vertical", 0, 0, false, true},      {"Submit", 1, 1, true, false},
        {"Submit", -1, 1, false, false},      // no negative key: any non-zero value presses
        {"Submit", 0, 0, false, true},
    };
    // The steps share one input state and depend on their order: Horizontal going from 1 to -1
    // reports up and down together only because the row before left it held. The raw axis keeps
    // just the sign, so -0.5 reads as -1.
    for (const auto& s : steps) {
        Input::InjectButton(s.button, s.value);
        eng.Step();
        SCOPED_TRACE(std::string(s.button) + " = " + std::to_string(s.value));
        EXPECT_EQ(Input::GetAxisRaw(s.button), s.axis);
        EXPECT_EQ(Input::GetButton(s.button), s.axis != 0);
        EXPECT_EQ(Input::GetButtonDown(s.button), s.down);
        EXPECT_EQ(Input::GetButtonUp(s.button), s.up);
    }
    EXPECT_THROW(Input::InjectButton("Sideways", 1), engine::ArgumentException);
}

TEST_F(InputTest, UnknownNamesAreErrors) {
    try {
        Input::GetButton("Jumpp");
        FAIL();
    } catch (const engine::ArgumentException& e) {
        EXPECT_STREQ(e.what(), "Input Button Jumpp is not setup.");
    }
    EXPECT_THROW(Input::GetAxis("Nope"), engine::ArgumentException);
    EXPECT_THROW(Input::InjectMouseButtonDown(9), engine::ArgumentOutOfRangeException);
}

}  // namespace
