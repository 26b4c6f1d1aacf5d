// The text field driven through injected pointer, keys and text: caret and
// selection, the clipboard, content-type filtering, masking, CJK text, line
// types and its events.
#include "engine/ui/input_field.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/clock.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/utf8.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::InputField;
using engine::KeyCode;
using Content = InputField::ContentType;

// Builds a complete field from separate objects: label, placeholder, caret and highlight. The
// listeners log each event's text, so tests can check which events fired and in what order. Click,
// Typed and Tap inject input and then step one frame, as input has no effect until the engine
// processes it.
class InputFieldTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        // Installed before the base SetUp, so whatever the engine times from its start already
        // reads the manual clock.
        engine::Clock::Install(clock);
        UiFixture::SetUp();
        auto* go = Add("field", 10, 10, 180, 30);
        go->AddComponent<engine::Image>();
        auto* label_go = Add("label", 0, 0, 180, 30, go);
        label = label_go->AddComponent<engine::Text>().get();
        // Without wrapping the text stays on one line, so the quad edges used as pointer targets
        // share a row.
        label->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
        auto* hint_go = Add("placeholder", 0, 0, 180, 30, go);
        hint = hint_go->AddComponent<engine::Text>().get();
        hint->SetText("Name");
        caret = Rt(Add("caret", 0, 0, 2, 16, go));
        selection = Rt(Add("selection", 0, 0, 0, 16, go));
        field = go->AddComponent<InputField>().get();
        field->SetTextComponent(label);
        field->SetPlaceholder(hint);
        field->SetCaretRect(caret);
        field->SetSelectionRect(selection);
        field->onValueChanged.AddListener([this](std::string s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](std::string s) { ended.push_back(s); });
        field->onSubmit.AddListener([this](std::string s) { submitted.push_back(s); });
        // A first frame before any input lets the UI pass handle the new objects.
        eng->Step();
    }
    void Click(float x, float y) {
        engine::Input::InjectClick({x, y});
        eng->Step();
    }
    // The whole string arrives in one frame and counts as one change: typing "hello" logs one
    // entry, not five.
    void Typed(const std::string& s) {
        engine::Input::InjectText(s);
        eng->Step();
    }
    void Tap(KeyCode k, KeyCode modifier = KeyCode::None) {
        // The modifier is held through the frame and released in the next.
        if (modifier != KeyCode::None) engine::Input::InjectKeyDown(modifier);
        engine::Input::InjectKeyTap(k);
        eng->Step();
        if (modifier != KeyCode::None) engine::Input::InjectKeyUp(modifier);
    }
    // The x of the left edge of character i's quad, in screen pixels.
    float EdgeOf(size_t i) {
        // Each character has four vertices and the first is on its left side. The mesh must be up
        // to date and i must name an existing character; there is no quad for the position after
        // the last one.
        const auto& v = label->mesh().vertices;
        return label->rectTransform()->TransformPoint(v[4 * i].position).x;
    }
    // Undoes SetUp in reverse, so the engine shuts down while the manual clock is still installed.
    void TearDown() override {
        UiFixture::TearDown();
        engine::Clock::Install(nullptr);
    }
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    InputField* field = nullptr;
    engine::Text* label = nullptr;
    engine::Text* hint = nullptr;
    engine::RectTransform* caret = nullptr;
    engine::RectTransform* selection = nullptr;
    std::vector<std::string> changes, ended, submitted;
};

TEST_F(InputFieldTest, TypingSelectionByKeysAndTheClipboard) {
    EXPECT_TRUE(hint->enabled());
    Click(50, 25);
    ASSERT_TRUE(field->isFocused());
    EXPECT_TRUE(caret->gameObject()->activeSelf());
    Typed("hello");
    EXPECT_EQ(field->text(), "hello");
    EXPECT_EQ(label->text(), "hello");
    EXPECT_FALSE(hint->enabled());
    EXPECT_EQ(field->caretPosition(), 5);
    engine::Input::InjectKeyDown(KeyCode::LeftShift);
    // Shift is held outside Tap, across both frames, so the caret moves from 5 to 3 while the
    // anchor stays at 5.
    Tap(KeyCode::LeftArrow);
    Tap(KeyCode::LeftArrow);
    engine::Input::InjectKeyUp(KeyCode::LeftShift);
    EXPECT_EQ(field->selectedText(), "lo");
    Tap(KeyCode::C, KeyCode::LeftControl);
    EXPECT_EQ(engine::Clipboard::text(), "lo");
    Tap(KeyCode::X, KeyCode::LeftControl);
    EXPECT_EQ(field->text(), "hel");
    Tap(KeyCode::Home);
    Tap(KeyCode::V, KeyCode::LeftControl);
    EXPECT_EQ(field->text(), "lohel");
    EXPECT_EQ(field->caretPosition(), 2);
    // The paste left the caret at 2, between "lo" and "hel", so Delete removes the h after it.
    Tap(KeyCode::Delete);
    EXPECT_EQ(field->text(), "loel");
    Tap(KeyCode::A, KeyCode::LeftControl);
    // Typing over a selection replaces it in one change: the log gains "x" with no empty text
    // before it.
    Typed("x");
    EXPECT_EQ(field->text(), "x");
    Tap(KeyCode::Backspace);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(hint->enabled());
    // Copying, moving the caret and selecting add no entries, since they leave the text alone.
    EXPECT_EQ(changes, (std::vector<std::string>{"hello", "hel", "lohel", "loel", "x", ""}));
}

TEST_F(InputFieldTest, ContentTypesFilterTypedTextAndMaskPasswords) {
    struct Case {
        Content type;
        // 0 means no limit.
        int limit;
        const char* typed;
        const char* want;
        const char* shown;
    } cases[] = {
        {Content::Standard, 0, "你好，世界", "你好，世界", "你好，世界"},
        {Content::Standard, 5, "abcdefg", "abcde", "abcde"},
        // Control bytes are dropped, a malformed byte reads as U+FFFD.
        {Content::Standard, 0, "a\x01" "b\xff" "c", "ab\xEF\xBF\xBD" "c", "ab\xEF\xBF\xBD" "c"},
        {Content::IntegerNumber, 0, "-12-3a4", "-1234", "-1234"},
        {Content::DecimalNumber, 0, "-1.2.3x", "-1.23", "-1.23"},
        {Content::Alphanumeric, 0, "ab c_1!", "abc1", "abc1"},
        {Content::EmailAddress, 0, ".a..b@@c.d", "a.b@c.d", "a.b@c.d"},
        {Content::Pin, 0, "12a34", "1234", "****"},
        {Content::Password, 0, "pässwörd", "pässwörd", "********"},
    };
    for (const auto& c : cases) {
        // Clears the last case's text without an event, and type and limit are set before the
        // field is activated, so filtering applies from the first character.
        field->SetTextWithoutNotify("");
        field->SetContentType(c.type);
        field->SetCharacterLimit(c.limit);
        field->ActivateInputField();
        Typed(c.typed);
        EXPECT_EQ(field->text(), c.want) << static_cast<int>(c.type);
        EXPECT_EQ(label->text(), c.shown) << static_cast<int>(c.type);
        // The caret counts code points, not bytes: "pässwörd" takes 10 bytes in UTF-8 but gives 8
        // mask characters and a caret at 8.
        EXPECT_EQ(field->caretPosition(), static_cast<int>(engine::DecodeUtf8(c.want).size()));
        field->DeactivateInputField();
    }
    // A password is never copied out.
    engine::Clipboard::SetText("before");
    // The field still has the Password type from the last case, so this copy must leave the
    // clipboard as it was.
    field->ActivateInputField();
    Tap(KeyCode::A, KeyCode::LeftControl);
    Tap(KeyCode::C, KeyCode::LeftControl);
    EXPECT_EQ(engine::Clipboard::text(), "before");
}

TEST_F(InputFieldTest, LineTypesSubmitEscapeAndEndEdit) {
    field->ActivateInputField();
    engine::Clipboard::SetText("a\nb");
    Tap(KeyCode::V, KeyCode::LeftControl);
    EXPECT_EQ(field->text(), "ab");  // one line: the line feed is dropped
    // In a one-line field Return submits, ends the edit and drops the focus, all in the same
    // frame.
    Tap(KeyCode::Return);
    EXPECT_EQ(submitted, (std::vector<std::string>{"ab"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(caret->gameObject()->activeSelf());

    field->SetLineType(InputField::LineType::MultiLineNewline);
    field->ActivateInputField();
    // Now Return inserts a line feed at the end of "ab" and the field keeps its focus.
    Tap(KeyCode::Return);
    Typed("c");
    EXPECT_EQ(field->text(), "ab\nc");
    EXPECT_TRUE(field->isFocused());
    Tap(KeyCode::Escape);  // back to the text it had when focused
    EXPECT_EQ(field->text(), "ab");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.back(), "ab");
    // Escape ends the edit but does not submit, so the count stays at the one from Return.
    EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(InputFieldTest, AHeldBackspaceRepeatsAfterADelay) {
    field->ActivateInputField();
    Typed("abcdefgh");
    // The key stays down over the following frames. The press itself deletes once; further
    // deletions depend on the clock, not on the number of frames.
    engine::Input::InjectKeyDown(KeyCode::Backspace);
    eng->Step();
    EXPECT_EQ(field->text(), "abcdefg");
    clock->AdvanceMillis(400);  // not yet
    eng->Step();
    EXPECT_EQ(field->text(), "abcdefg");
    clock->AdvanceMillis(150);  // past the delay: one repeat a frame, at most one per interval
    eng->Step();
    EXPECT_EQ(field->text(), "abcdef");
    // No time has passed since the last repeat, so another frame deletes nothing.
    eng->Step();
    EXPECT_EQ(field->text(), "abcdef");
    clock->AdvanceMillis(60);
    eng->Step();
    EXPECT_EQ(field->text(), "abcde");
    engine::Input::InjectKeyUp(KeyCode::Backspace);
    eng->Step();
    // A full second after the release would show a repeat that was not cancelled.
    clock->AdvanceMillis(1000);
    eng->Step();
    EXPECT_EQ(field->text(), "abcde");
}

TEST_F(InputFieldTest, PointerPlacesTheCaretAndDragSelects) {
    field->SetTextWithoutNotify("abcdef");
    eng->Step();  // the label's mesh is built in the UI pass
    // Half a pixel right of the left edge of "d" is nearest to the boundary before it, so the
    // caret goes to 3.
    Click(EdgeOf(3) + 0.5f, 25);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->caretPosition(), 3);
    // The pointer moves before the button goes down, so the anchor is set at 1. Press, drag and
    // release each get their own frame.
    engine::Input::InjectMouseMove({EdgeOf(1) + 0.5f, 25});
    engine::Input::InjectMouseButtonDown(0);
    eng->Step();
    engine::Input::InjectMouseMove({EdgeOf(5) + 0.5f, 25});
    eng->Step();
    engine::Input::InjectMouseButtonUp(0);
    eng->Step();
    EXPECT_EQ(field->selectionAnchorPosition(), 1);
    EXPECT_EQ(field->caretPosition(), 5);
    EXPECT_EQ(field->selectedText(), "bcde");
    engine::Vector3 c[4];
    caret->GetWorldCorners(c);
    // Corners 0 and 2 are diagonal, so their mean x is the middle of the 2 pixel wide caret.
    EXPECT_NEAR((c[0].x + c[2].x) / 2, EdgeOf(5), 0.5);  // the caret rectangle sits at the caret
    ASSERT_TRUE(selection->gameObject()->activeSelf());
    selection->GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, EdgeOf(1), 0.5);  // and the highlight covers "bcde"
    EXPECT_NEAR(c[2].x, EdgeOf(5), 0.5);
    // Replacing "bcde" also empties the selection, which must hide the highlight.
    Typed("X");
    EXPECT_EQ(field->text(), "aXf");
    EXPECT_FALSE(selection->gameObject()->activeSelf());
}

}  // namespace
