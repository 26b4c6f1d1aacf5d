/*
 * Turns typed text, clipboard content and pointer presses into edits of one string, held both as
 * code points for indexing and as UTF-8 for callers. New text passes through Filter, and edits end
 * in Commit, which rebuilds the UTF-8 copy, refreshes the label and announces a real difference.
 * The caret and the anchor are indices into the code points, and the selection is the span between
 * them, in either order. Their places on screen are read from the label's mesh, so they depend on
 * what was last drawn.
 */
#include "engine/ui/input_field.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/time.hpp"
#include "engine/ui/clipboard.hpp"
#include "engine/ui/component_ref.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/utf8.hpp"

namespace engine {

namespace {
// Gives one element per code point, so a position never lands inside a multi-byte character: "é"
// (U+00E9) takes two bytes in UTF-8 but one element here.
std::u32string Decode(const std::string& utf8) {
    auto v = DecodeUtf8(utf8);
    return {v.begin(), v.end()};
}
std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}
bool Digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool Letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool Ctrl() { return Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl); }
bool Shift() { return Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift); }
}  // namespace

// Focus, caret, anchor, key repeat and the three events are left out of the list, so a copy starts
// unfocused at position 0 with fresh events. The four component references still name the source's
// objects until RemapReferences runs.
InputField::InputField(const InputField& other)
    : Cloneable<InputField, Selectable>(other), IPointerClickHandler(other), IBeginDragHandler(other),
      IDragHandler(other), ISubmitHandler(other), asteriskChar(other.asteriskChar), chars_(other.chars_),
      text_(other.text_), text_component_(other.text_component_), placeholder_(other.placeholder_),
      caret_rect_(other.caret_rect_), selection_rect_(other.selection_rect_), limit_(other.limit_), content_(other.content_), line_(other.line_) {}

void InputField::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    text_component_ = map.Map(text_component_);
    placeholder_ = map.Map(placeholder_);
    caret_rect_ = map.Map(caret_rect_);
    selection_rect_ = map.Map(selection_rect_);
}

// The reference is weak and does not keep the label alive, so callers test the result for null at
// each use.
Text* InputField::textComponent() const { return HeldRef<Text>(text_component_); }
void InputField::SetTextComponent(Text* t) {
    text_component_ = HoldRef(t);
    UpdateLabel();
}
Graphic* InputField::placeholder() const { return HeldRef<Graphic>(placeholder_); }
void InputField::SetPlaceholder(Graphic* g) {
    placeholder_ = HoldRef(g);
    UpdateLabel();
}
RectTransform* InputField::caretRect() const { return HeldRef<RectTransform>(caret_rect_); }
void InputField::SetCaretRect(RectTransform* rt) {
    caret_rect_ = HoldRef(rt);
    UpdateCaret();
}
RectTransform* InputField::selectionRect() const { return HeldRef<RectTransform>(selection_rect_); }
void InputField::SetSelectionRect(RectTransform* rt) {
    selection_rect_ = HoldRef(rt);
    UpdateCaret();
}

// Overrides line_ without changing it: a multi-line field set to Pin behaves as a single line, and
// gets its line type back when it returns to Standard.
InputField::LineType InputField::lineType() const {
    bool free_text = content_ == ContentType::Standard || content_ == ContentType::Autocorrected;
    return free_text ? line_ : LineType::SingleLine;
}
void InputField::SetLineType(LineType t) {
    line_ = t;
    Replace(text_, true);  // a single line drops its line feeds
}
void InputField::SetContentType(ContentType t) {
    content_ = t;
    // Filtering the present text again drops what the new type refuses: "a1b2" becomes "12" under
    // IntegerNumber.
    Replace(text_, true);
}
void InputField::SetCharacterLimit(int n) {
    limit_ = std::max(0, n);
    Replace(text_, true);
}

// `text` is the content before c goes in, and `at` may equal its size, which means appending.
bool InputField::Accepts(char32_t c, size_t at, const std::u32string& text) const {
    if (c == U'\n') return multiLine();
    // The line feed is below 0x20 too, so it has to be decided before this test.
    if (c < 0x20 || c == 0x7F) return false;
    switch (content_) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
        case ContentType::Name: return true;
        case ContentType::Pin:
        case ContentType::IntegerNumber:
            if (Digit(c)) return at > 0 || text.empty() || text[0] != U'-';  // nothing before a sign
            // A Pin takes digits alone; an integer also takes one minus sign, and only at the
            // front.
            return content_ == ContentType::IntegerNumber && c == U'-' && at == 0 && text.find(U'-') == text.npos;
        case ContentType::DecimalNumber:
            if (Digit(c)) return at > 0 || text.empty() || text[0] != U'-';
            if (c == U'-') return at == 0 && text.find(U'-') == text.npos;
            // One point at most, and not in front of a sign: in "-5" it is refused at 0 but
            // accepted at 1, giving "-.5".
            if (c == U'.') return text.find(U'.') == text.npos && !(at == 0 && !text.empty() && text[0] == U'-');
            return false;
        case ContentType::Alphanumeric: return Digit(c) || Letter(c);
        case ContentType::EmailAddress: {
            if (Digit(c) || Letter(c)) return true;
            if (c == U'@') return text.find(U'@') == text.npos && at > 0;
            if (c == U'.') {
                // Not first, and never two in a row.
                bool after_dot = at > 0 && text[at - 1] == U'.';
                // Both neighbours matter because typing can happen in mid-text: in "a.b" a second
                // dot is refused at 1 (dot after it) and at 2 (dot before it).
                bool before_dot = at < text.size() && text[at] == U'.';
                return at > 0 && !after_dot && !before_dot;
            }
            return std::u32string_view(U"!#$%&'*+-/=?^_`{|}~").find(c) != std::u32string_view::npos;
        }
    }
    return false;
}

// Each accepted character goes into a working copy, so later ones are judged against the text as
// it would then stand: "1.2.3" put into an empty decimal field yields "1.23". Only the accepted
// characters are returned, not the surrounding text.
std::u32string InputField::Filter(const std::u32string& in, size_t at, const std::u32string& around) const {
    std::u32string text = around, out;
    for (char32_t c : in) {
        // Changed before Accepts sees it; otherwise it would be refused as a control character
        // even in a multi-line field.
        if (c == U'\r') c = U'\n';
        // The limit counts the surrounding text too: with a limit of 5 and 4 characters around,
        // one more fits. The text only grows here, so nothing later could fit either.
        if (limit_ > 0 && text.size() >= static_cast<size_t>(limit_)) break;
        if (!Accepts(c, at, text)) continue;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
        out += c;
        ++at;
    }
    return out;
}

void InputField::Replace(const std::string& utf8, bool notify) {
    chars_ = Filter(Decode(utf8), 0, {});
    // Both indices must lie within the new text before Commit, since listeners may ask for the
    // selection, and substr throws when its start is past the end.
    caret_ = std::min(caret_, static_cast<int>(chars_.size()));
    anchor_ = std::min(anchor_, static_cast<int>(chars_.size()));
    Commit(notify);
}

// Must follow each change to chars_. An edit that altered nothing, such as Backspace at position
// 0, refreshes the label but is not announced. The text and the label are already up to date when
// listeners run.
void InputField::Commit(bool notify) {
    std::string next = Encode(chars_);
    bool changed = next != text_;
    text_ = std::move(next);
    UpdateLabel();
    if (changed && notify) {
        // A listener may drop the last other owner of this field; this reference keeps it alive
        // until Invoke returns.
        auto keep = shared_from_this();
        onValueChanged.Invoke(text_);
    }
}

std::string InputField::displayText() const {
    if (content_ != ContentType::Password && content_ != ContentType::Pin) return text_;
    // Using chars_.size() rather than the byte count gives the mask as many characters as the
    // text, so caret positions index both alike.
    return Encode(std::u32string(chars_.size(), asteriskChar));
}

std::string InputField::selectedText() const {
    int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    return Encode(chars_.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

// Moves the anchor as well, which drops any selection. To select 2 to 5 from code, set the caret
// to 5 first and then the anchor to 2; the other order loses the anchor.
void InputField::SetCaretPosition(int p) {
    caret_ = anchor_ = std::clamp(p, 0, static_cast<int>(chars_.size()));
    UpdateCaret();
}

void InputField::SetSelectionAnchorPosition(int p) {
    anchor_ = std::clamp(p, 0, static_cast<int>(chars_.size()));
    UpdateCaret();
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent()) t->SetText(displayText());
    if (Graphic* p = placeholder()) p->SetEnabled(chars_.empty());
    UpdateCaret();
}

bool InputField::CaretPoint(int pos, Vector2& at) const {
    Text* label = textComponent();
    if (!label || !label->rectTransform()) return false;
    // The label's mesh has one quad per character: TL, TR, BR, BL.
    const auto& v = label->mesh().vertices;
    // The caret stands at the left edge of quad p, or at the right edge of the last quad when pos
    // is past it. With 3 quads and pos 3, that edge is vertices 9 and 10.
    const size_t n = v.size() / 4, p = static_cast<size_t>(std::max(pos, 0));
    if (p < n) {
        at = {v[4 * p].position.x, (v[4 * p].position.y + v[4 * p + 3].position.y) / 2};
    } else if (n > 0) {
        at = {v[4 * (n - 1) + 1].position.x, (v[4 * (n - 1) + 1].position.y + v[4 * (n - 1) + 2].position.y) / 2};
    } else {
        // With no quads to measure, the caret goes to the label's left edge, half a font size
        // below its top.
        Rect r = label->rectTransform()->rect();
        at = {r.xMin(), r.yMax() - static_cast<float>(label->fontSize()) / 2};
    }
    return true;
}

// Goes from label space through world space to the space of rt's parent, then subtracts the offset
// of rt's centre from its origin, so the centre lands on the point. The label and its transform
// are used untested: call this only after CaretPoint has returned true.
void InputField::PlaceAt(RectTransform& rt, Vector2 labelPoint) const {
    Vector3 world = textComponent()->rectTransform()->TransformPoint({labelPoint.x, labelPoint.y, 0});
    auto* parent = dynamic_cast<RectTransform*>(rt.parent());
    Vector3 local = parent ? parent->InverseTransformPoint(world) : world;
    Rect r = rt.rect();
    Vector3 lp = rt.localPosition();
    rt.SetLocalPosition({local.x - (r.xMin() + r.width / 2), local.y - (r.yMin() + r.height / 2), lp.z});
}

void InputField::UpdateCaret() {
    Vector2 caret_at;
    // False when unfocused or without a label. A focused field without a label still shows its
    // caret object, but does not move it.
    bool placed = focused_ && CaretPoint(caret_, caret_at);
    if (RectTransform* caret = caretRect()) {
        caret->gameObject()->SetActive(focused_);
        if (placed) PlaceAt(*caret, caret_at);
    }
    RectTransform* sel = selectionRect();
    if (!sel) return;
    sel->gameObject()->SetActive(placed && HasSelection());
    if (!placed || !HasSelection()) return;
    Vector2 a, b;
    CaretPoint(std::min(caret_, anchor_), a);
    CaretPoint(std::max(caret_, anchor_), b);
    // Across lines: from the start to the label's right edge on the first line.
    if (std::fabs(a.y - b.y) > 0.5f) b.x = textComponent()->rectTransform()->rect().xMax();
    // The width is set before the placing, because PlaceAt reads the rectangle to find its centre.
    // From x 10 to x 50 the width is 40 and the centre 30.
    sel->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, std::fabs(b.x - a.x));
    PlaceAt(*sel, {(a.x + b.x) / 2, a.y});
}

// Without a label the answer is the end of the text; with a label that has no quads it is 0.
int InputField::PositionAt(Vector2 screen) const {
    Text* label = textComponent();
    if (!label || !label->rectTransform()) return static_cast<int>(chars_.size());
    const auto& v = label->mesh().vertices;
    // The mesh can lag behind the text, so the loop stays within whichever of the two is shorter.
    size_t n = std::min(v.size() / 4, chars_.size());
    if (n == 0) return 0;
    Vector3 local = label->rectTransform()->InverseTransformPoint({screen.x, screen.y, 0});
    // The nearest line first (by the quads' vertical bands), then the nearest edge on it.
    float best = INFINITY;
    int pos = static_cast<int>(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 &tl = v[4 * i].position, &tr = v[4 * i + 1].position, &bl = v[4 * i + 3].position;
        float top = std::max(tl.y, bl.y), bottom = std::min(tl.y, bl.y);
        float dy = local.y > top ? local.y - top : (local.y < bottom ? bottom - local.y : 0);
        float mid = (tl.x + tr.x) / 2;
        float dx = std::fabs(local.x - mid);
        // One unit of vertical distance weighs as much as 10000 units sideways, so a character on
        // the nearest line wins over one that is closer horizontally on another line.
        float score = dy * 10000 + dx;
        if (score < best) {
            best = score;
            // The right half of a character means the position after it: if character 4 spans x 40
            // to 50, a press at 47 gives 5.
            pos = static_cast<int>(i) + (local.x > mid ? 1 : 0);
        }
    }
    return pos;
}

void InputField::ActivateInputField() {
    if (focused_ || !IsActive() || !IsInteractable()) return;
    // Set before Select below, so that a call coming back here during selection returns at the
    // first test.
    focused_ = true;
    original_ = text_;
    caret_ = anchor_ = static_cast<int>(chars_.size());
    if (auto* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject()) Select();
    UpdateCaret();
}

// The first test lets onEndEdit fire once per focus, even when Return, deselection and disabling
// all lead here. Focus and selection are cleared before the event, so listeners see a field that
// has already been left.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    left_frame_ = static_cast<unsigned long>(Time::frameCount());
    anchor_ = caret_;
    UpdateCaret();
    auto keep = shared_from_this();
    onEndEdit.Invoke(text_);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnDeselect(BaseEventData& e) {
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::OnMove(AxisEventData& e) {
    // While editing, the arrows move the caret, not the selection.
    if (focused_) {
        e.Use();
        return;
    }
    Selectable::OnMove(e);
}

void InputField::OnSubmit(BaseEventData&) {
    // Return while editing is the field's own; the frame it left, too.
    if (focused_ || left_frame_ == static_cast<unsigned long>(Time::frameCount())) return;
    ActivateInputField();
}

void InputField::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button != PointerEventData::InputButton::Left || !IsActive() || !IsInteractable()) return;
    ActivateInputField();
    // Has to come after activation, which puts the caret and the anchor at the end of the text.
    // With Shift the anchor stays, so a press that also focuses the field selects from the end to
    // the pointer.
    caret_ = PositionAt(e.position);
    if (!Shift()) anchor_ = caret_;
    UpdateCaret();
}

// Click and drag start have nothing left to do: the press has already focused the field and placed
// the caret.
void InputField::OnPointerClick(PointerEventData&) {}
void InputField::OnBeginDrag(PointerEventData&) {}

void InputField::OnDrag(PointerEventData& e) {
    if (!focused_ || e.button != PointerEventData::InputButton::Left) return;
    // Only the caret follows the pointer; the anchor stays where the press left it, and the span
    // between them becomes the selection.
    caret_ = PositionAt(e.position);
    UpdateCaret();
}

// Leaves text_ and the label as they were, so the caller must call Commit afterwards. Without a
// selection it erases nothing.
void InputField::DeleteSelection() {
    int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    chars_.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    caret_ = anchor_ = a;
}

void InputField::Insert(const std::u32string& in) {
    // The selection is taken out of a copy first, so the limit and the content rules apply to what
    // remains: with a limit of 4 and "cd" selected in "abcd", two new characters fit.
    std::u32string rest = chars_;
    int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    rest.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    std::u32string accepted = Filter(in, static_cast<size_t>(a), rest);
    // With a selection the edit goes on even if no character was accepted, and the selected text
    // is removed.
    if (accepted.empty() && a == b) return;
    rest.insert(static_cast<size_t>(a), accepted);
    chars_ = std::move(rest);
    caret_ = anchor_ = a + static_cast<int>(accepted.size());
    Commit(true);
}

void InputField::Update() {
    if (!focused_) return;
    HandleKeys();
    // The label's mesh follows a text change in the UI pass: place the caret
    // again from the mesh as last drawn.
    UpdateCaret();
}

// Only the key pressed last repeats. Held from 10.0 s, it fires at once, then from 10.5 s, then
// about every 0.05 s. The next time is counted from now, so a slow frame gives one repeat and not
// a burst.
bool InputField::Pressed(KeyCode key) {
    const float now = Time::realtimeSinceStartup();
    if (Input::GetKeyDown(key)) {
        repeat_key_ = key;
        repeat_at_ = now + kRepeatDelay;
        return true;
    }
    if (key != repeat_key_ || !Input::GetKey(key) || now < repeat_at_) return false;
    repeat_at_ = now + kRepeatInterval;
    return true;
}

// Runs the steps in a fixed order within one frame: shortcuts, typed text, deletion, caret
// movement, Return, Escape. Each step sees the text and caret the earlier ones left.
void InputField::HandleKeys() {
    const int n = static_cast<int>(chars_.size());
    auto move = [&](int to) {
        caret_ = std::clamp(to, 0, n);
        if (!Shift()) anchor_ = caret_;
        UpdateCaret();
    };
    bool masked = content_ == ContentType::Password || content_ == ContentType::Pin;
    if (Ctrl()) {
        if (Input::GetKeyDown(KeyCode::A)) {
            anchor_ = 0;
            caret_ = n;
            UpdateCaret();
        }
        // A masked field's text never goes to the clipboard.
        if (Input::GetKeyDown(KeyCode::C) && HasSelection() && !masked) Clipboard::SetText(selectedText());
        if (Input::GetKeyDown(KeyCode::X) && HasSelection()) {
            // Cutting from a masked field still deletes the selection; it only skips the copy.
            if (!masked) Clipboard::SetText(selectedText());
            DeleteSelection();
            Commit(true);
        }
        if (Input::GetKeyDown(KeyCode::V)) Insert(Decode(Clipboard::text()));
    }
    if (!Input::inputString().empty()) Insert(Decode(Input::inputString()));
    if (Pressed(KeyCode::Backspace)) {
        if (HasSelection()) {
            DeleteSelection();
        } else if (caret_ > 0) {
            chars_.erase(static_cast<size_t>(caret_ - 1), 1);
            anchor_ = --caret_;
        }
        Commit(true);
    }
    if (Pressed(KeyCode::Delete)) {
        if (HasSelection())
            DeleteSelection();
        else if (caret_ < static_cast<int>(chars_.size()))
            chars_.erase(static_cast<size_t>(caret_), 1);
        Commit(true);
    }
    const int len = static_cast<int>(chars_.size());
    // Without Shift an arrow first collapses a selection to its end on that side: with anchor 2
    // and caret 5, Left goes to 2 and Right stays at 5. Otherwise the caret moves one step.
    if (Pressed(KeyCode::LeftArrow)) move(!Shift() && HasSelection() ? std::min(caret_, anchor_) : caret_ - 1);
    if (Pressed(KeyCode::RightArrow)) move(!Shift() && HasSelection() ? std::max(caret_, anchor_) : caret_ + 1);
    if (Input::GetKeyDown(KeyCode::Home)) move(0);
    if (Input::GetKeyDown(KeyCode::End)) move(len);
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) {
        if (lineType() == LineType::MultiLineNewline) {
            Insert(U"\n");
        } else {
            // The field is still used after the listeners return, so it has to outlive them.
            auto keep = shared_from_this();
            onSubmit.Invoke(text_);
            // A MultiLineSubmit field stays focused after submitting.
            if (lineType() == LineType::SingleLine) DeactivateInputField();
        }
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        chars_ = Decode(original_);
        caret_ = anchor_ = static_cast<int>(chars_.size());
        // The restored text is committed before leaving, so onValueChanged comes first and
        // onEndEdit then carries the restored text.
        Commit(true);
        DeactivateInputField();
    }
}

}  // namespace engine
