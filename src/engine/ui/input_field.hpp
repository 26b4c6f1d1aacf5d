#pragma once
// A text field. A click (or Submit) focuses it; while focused it takes typed
// text (Input::inputString, so the window's UTF-8 text events and input
// methods' committed text, CJK included), Backspace, Delete, Left / Right /
// Home / End (with Shift: extending the selection), Ctrl+A, Ctrl+C / X / V
// through the clipboard, Return (single line: submit and leave; multi-line:
// submit or a new line) and Escape (leave, restoring the text it had when
// focused). Backspace, Delete, Left and Right repeat while held (after
// kRepeatDelay, then every kRepeatInterval seconds of real time). Pressing
// and dragging the pointer places the caret and selects.
// Positions count code points. The content type filters what may be typed or
// pasted; passwords and PINs are drawn as one mask character per code point.
// A label (textComponent) shows the text, a placeholder graphic shows while it
// is empty, and a caret rectangle (caretRect, when set) follows the caret.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/input.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class Graphic;
class Text;

class InputField : public Cloneable<InputField, Selectable>,
                   public IPointerClickHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public ISubmitHandler {
public:
    enum class ContentType : int {
        Standard = 0, Autocorrected = 1, IntegerNumber = 2, DecimalNumber = 3, Alphanumeric = 4,
        Name = 5, EmailAddress = 6, Password = 7, Pin = 8
    };
    enum class LineType : int { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    static constexpr float kRepeatDelay = 0.5f;
    static constexpr float kRepeatInterval = 0.05f;

    InputField() = default;
    InputField(const InputField& other);
    const char* TypeName() const override { return "InputField"; }

    const std::string& text() const { return text_; }
    // Filtered by the content type and cut to the character limit; a change
    // is announced through onValueChanged.
    void SetText(const std::string& utf8) { Replace(utf8, true); }
    void SetTextWithoutNotify(const std::string& utf8) { Replace(utf8, false); }
    Text* textComponent() const;
    void SetTextComponent(Text* t);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* g);
    RectTransform* caretRect() const;
    void SetCaretRect(RectTransform* rt);
    // Stretched over the selection (on the line where it starts) and shown
    // while focused with a selection; optional.
    RectTransform* selectionRect() const;
    void SetSelectionRect(RectTransform* rt);
    // Code points; 0: no limit. A smaller limit cuts the text.
    int characterLimit() const { return limit_; }
    void SetCharacterLimit(int n);
    ContentType contentType() const { return content_; }
    void SetContentType(ContentType t);
    // Content types other than Standard and Autocorrected are single line.
    LineType lineType() const;
    void SetLineType(LineType t);
    bool multiLine() const { return lineType() != LineType::SingleLine; }
    char32_t asteriskChar = U'*';

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int p);
    int selectionAnchorPosition() const { return anchor_; }
    void SetSelectionAnchorPosition(int p);
    // The selected text (empty without a selection).
    std::string selectedText() const;
    // What the label shows: the text, or its mask.
    std::string displayText() const;

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    UIEvent<std::string> onSubmit;

    void Update() override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents();
    // Whether c may go at `at` of the current text (content type rules).
    bool Accepts(char32_t c, size_t at, const std::u32string& text) const;
    std::u32string Filter(const std::u32string& in, size_t at, const std::u32string& around) const;
    void Replace(const std::string& utf8, bool notify);
    // Replaces the selection by `in` (filtered, limited) at the caret.
    void Insert(const std::u32string& in);
    void DeleteSelection();
    bool HasSelection() const { return caret_ != anchor_; }
    void Commit(bool notify);
    void UpdateLabel();
    void UpdateCaret();
    // Where the caret stands before character `pos`, in the label's space
    // (x, and the middle of its line); false without a label.
    bool CaretPoint(int pos, Vector2& at) const;
    // Moves `rt` (its pivot-independent centre) to a label-space point.
    void PlaceAt(RectTransform& rt, Vector2 labelPoint) const;
    // The caret position nearest a screen point, from the label's glyph quads.
    int PositionAt(Vector2 screen) const;
    void HandleKeys();
    // Down this frame, or held long enough to repeat (editing and caret keys).
    bool Pressed(KeyCode key);

    std::u32string chars_;  // the text as code points
    std::string text_;      // and as UTF-8
    std::string original_;  // the text when focused (Escape restores it)
    std::weak_ptr<Component> text_component_;
    std::weak_ptr<Component> placeholder_;
    std::weak_ptr<Component> caret_rect_;
    std::weak_ptr<Component> selection_rect_;
    int limit_ = 0;
    ContentType content_ = ContentType::Standard;
    LineType line_ = LineType::SingleLine;
    bool focused_ = false;
    int caret_ = 0;
    int anchor_ = 0;
    unsigned long left_frame_ = ~0ul;  // the frame focus was lost in
    KeyCode repeat_key_ = KeyCode::None;
    float repeat_at_ = 0;  // real time since start-up of its next repeat
};

}  // namespace engine
