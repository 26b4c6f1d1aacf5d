// The UI kit's controls for scripts, under "Engine.": Slider, Scrollbar,
// InputField, Dropdown and their number and text events. Events are held as in engine_ui.cpp (engine_ui_support.hpp).
#include "bindings/engine_ui_support.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/dropdown.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/scrollbar.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/slider.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::Dropdown;
using engine::InputField;
using engine::Scrollbar;
using engine::Slider;
using ferlow_bindings::EnumArg;
using ferlow_bindings::FloatEvent;
using ferlow_bindings::IntEvent;
using ferlow_bindings::PublishEvent;
using ferlow_bindings::RefTo;
using ferlow_bindings::StringEvent;

}  // namespace

// Each argument type makes its own C++ handle type (EventRef<float>, EventRef<std::string>,
// EventRef<int>), so each needs its own published class; PublishEvent gives all three the same
// members. A handle holds its component weakly: once the component is destroyed, Invoke,
// listenerCount and the removing methods throw InvalidOperationException, and so does AddListener
// when given a function.
FERLOW_LUA_CLASS(FloatEvent, "Engine.UIEventFloat") { PublishEvent(c); }
FERLOW_LUA_CLASS(StringEvent, "Engine.UIEventString") { PublishEvent(c); }
FERLOW_LUA_CLASS(IntEvent, "Engine.UIEventInt") { PublishEvent(c); }

FERLOW_LUA_CLASS(Slider, "Engine.Slider") {
    c.Base<engine::Selectable>();
    c.Property<&Slider::fillRect, &Slider::SetFillRect>("fillRect");
    c.Property<&Slider::handleRect, &Slider::SetHandleRect>("handleRect");
    // The direction crosses as an integer. With a count of 4, EnumArg takes 0 to 3; a 4 throws
    // "direction must be 0 to 3" before SetDirection is called, so the old direction stays. The
    // count and the constants below have to change together with the enumeration.
    c.Property<[](const Slider& s) { return static_cast<int>(s.direction()); },
               [](Slider& s, int d) { s.SetDirection(EnumArg<Slider::Direction>(d, 4, "direction")); }>("direction");
    c.Property<&Slider::minValue, &Slider::SetMinValue>("minValue");
    c.Property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue");
    c.Property<&Slider::wholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers");
    c.Property<&Slider::value, &Slider::SetValue>("value");
    c.Property<&Slider::normalizedValue, &Slider::SetNormalizedValue>("normalizedValue");
    c.Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify");
    // RefTo makes a new handle on each read, but the listeners live in the slider's own event, so
    // one added through one handle can be removed through another. RefTo calls shared_from_this,
    // so the slider must be owned by a shared_ptr.
    c.Property<[](Slider& s) { return RefTo(s, s.onValueChanged); }>("onValueChanged");
    // These numbers are cast straight to Slider::Direction, so they must equal the enumerators'
    // values.
    c.Constant("LeftToRight", 0).Constant("RightToLeft", 1).Constant("BottomToTop", 2).Constant("TopToBottom", 3);
}

FERLOW_LUA_CLASS(Scrollbar, "Engine.Scrollbar") {
    c.Base<engine::Selectable>();
    c.Property<&Scrollbar::handleRect, &Scrollbar::SetHandleRect>("handleRect");
    // Scrollbar has a Direction type of its own, so the range 0 to 3 is checked here separately
    // from Slider's.
    c.Property<[](const Scrollbar& s) { return static_cast<int>(s.direction()); },
               [](Scrollbar& s, int d) { s.SetDirection(EnumArg<Scrollbar::Direction>(d, 4, "direction")); }>(
        "direction");
    c.Property<&Scrollbar::value, &Scrollbar::SetValue>("value");
    c.Property<&Scrollbar::size, &Scrollbar::SetSize>("size");
    c.Property<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>("numberOfSteps");
    c.Method<&Scrollbar::SetValueWithoutNotify>("SetValueWithoutNotify");
    c.Property<[](Scrollbar& s) { return RefTo(s, s.onValueChanged); }>("onValueChanged");
    c.Constant("LeftToRight", 0).Constant("RightToLeft", 1).Constant("BottomToTop", 2).Constant("TopToBottom", 3);
}

FERLOW_LUA_CLASS(InputField, "Engine.InputField") {
    using F = InputField;
    c.Base<engine::Selectable>();
    // The lambda returns by value, so the binding gets a copy of the text and not a reference into
    // the field.
    c.Property<[](const F& f) { return f.text(); }, &F::SetText>("text");
    c.Method<&F::SetTextWithoutNotify>("SetTextWithoutNotify");
    c.Property<&F::textComponent, &F::SetTextComponent>("textComponent");
    c.Property<&F::placeholder, &F::SetPlaceholder>("placeholder");
    c.Property<&F::caretRect, &F::SetCaretRect>("caretRect");
    c.Property<&F::selectionRect, &F::SetSelectionRect>("selectionRect");
    c.Property<&F::characterLimit, &F::SetCharacterLimit>("characterLimit");
    // Nine content types, so 0 (Standard) to 8 (Pin) pass and 9 throws.
    c.Property<[](const F& f) { return static_cast<int>(f.contentType()); },
               [](F& f, int t) { f.SetContentType(EnumArg<F::ContentType>(t, 9, "contentType")); }>("contentType");
    // Three line types, so 0 to 2 pass; anything else throws before the field changes.
    c.Property<[](const F& f) { return static_cast<int>(f.lineType()); },
               [](F& f, int t) { f.SetLineType(EnumArg<F::LineType>(t, 3, "lineType")); }>("lineType");
    // Published without a setter: scripts can read this and isFocused but not assign them.
    c.Property<&F::multiLine>("multiLine");
    c.Property<&F::isFocused>("isFocused");
    c.Method<&F::ActivateInputField>("ActivateInputField");
    c.Method<&F::DeactivateInputField>("DeactivateInputField");
    c.Property<&F::caretPosition, &F::SetCaretPosition>("caretPosition");
    c.Property<&F::selectionAnchorPosition, &F::SetSelectionAnchorPosition>("selectionAnchorPosition");
    c.Property<&F::selectedText>("selectedText");
    c.Property<&F::displayText>("displayText");
    c.Property<[](F& f) { return RefTo(f, f.onValueChanged); }>("onValueChanged");
    c.Property<[](F& f) { return RefTo(f, f.onEndEdit); }>("onEndEdit");
    c.Property<[](F& f) { return RefTo(f, f.onSubmit); }>("onSubmit");
    // Content types and line types share one class table, and their numbers overlap: 0 is both
    // Standard and SingleLine. EnumArg checks only the range, so MultiLineNewline (2) given to
    // contentType is taken as IntegerNumber.
    c.Constant("Standard", 0).Constant("Autocorrected", 1).Constant("IntegerNumber", 2).Constant("DecimalNumber", 3);
    c.Constant("Alphanumeric", 4).Constant("Name", 5).Constant("EmailAddress", 6).Constant("Password", 7);
    c.Constant("Pin", 8).Constant("SingleLine", 0).Constant("MultiLineSubmit", 1).Constant("MultiLineNewline", 2);
}

FERLOW_LUA_CLASS(Dropdown, "Engine.Dropdown") {
    c.Base<engine::Selectable>();
    // "template" is a reserved word in C++, so the C++ getter has another name than the script
    // property.
    c.Property<&Dropdown::templateRect, &Dropdown::SetTemplate>("template");
    c.Property<&Dropdown::captionText, &Dropdown::SetCaptionText>("captionText");
    c.Property<&Dropdown::captionImage, &Dropdown::SetCaptionImage>("captionImage");
    c.Property<&Dropdown::itemText, &Dropdown::SetItemText>("itemText");
    c.Property<&Dropdown::itemImage, &Dropdown::SetItemImage>("itemImage");
    // Options cross as a list of their texts.
    c.Property<[](const Dropdown& d) {
                   // The list is built anew on each read and carries texts only. Changing it does
                   // not touch the dropdown until it is assigned back.
                   std::vector<std::string> out;
                   for (const auto& o : d.options()) out.push_back(o.text);
                   return out;
               },
               [](Dropdown& d, const std::vector<std::string>& texts) {
                   // Assigning replaces the whole option list, and each new option starts with a
                   // null image. Reading options and writing the same list back therefore drops
                   // the sprites; set them again with SetOptionImage.
                   std::vector<Dropdown::OptionData> options;
                   for (const auto& t : texts) options.push_back({t, nullptr});
                   d.SetOptions(std::move(options));
               }>("options");
    c.Method<&Dropdown::AddOptions>("AddOptions");
    c.Method<[](Dropdown& d, std::string text, std::shared_ptr<engine::Sprite> image) {
        d.AddOption(std::move(text), std::move(image));
    }>("AddOption");
    // Option sprites by index from 0, as `value` counts.
    c.Method<[](const Dropdown& d, int index) -> std::shared_ptr<engine::Sprite> {
        // With three options, indexes 0 to 2 give the option's image, while -1 and 3 give null. An
        // option without a sprite gives null too, so null alone does not tell whether the index
        // exists.
        if (index < 0 || static_cast<size_t>(index) >= d.options().size()) return nullptr;
        return d.options()[static_cast<size_t>(index)].image;
    }>("GetOptionImage");
    c.Method<[](Dropdown& d, int index, std::shared_ptr<engine::Sprite> image) {
        // Unlike GetOptionImage, a write with a bad index throws, so a lost assignment does not go
        // unnoticed. On an empty dropdown every index throws.
        if (index < 0 || static_cast<size_t>(index) >= d.options().size())
            throw engine::ArgumentOutOfRangeException(
                "Index was out of range. Must be non-negative and less than the number of options. (Parameter 'index')");
        // This copies the list, changes one image in the copy and hands the whole list back
        // through SetOptions, the same path an assignment to options takes. The texts and the
        // other sprites are carried over unchanged.
        auto options = d.options();
        options[static_cast<size_t>(index)].image = std::move(image);
        d.SetOptions(std::move(options));
    }>("SetOptionImage");
    c.Property<&Dropdown::blocker>("blocker");
    c.Property<&Dropdown::list>("list");
    c.Method<&Dropdown::ClearOptions>("ClearOptions");
    c.Property<&Dropdown::value, &Dropdown::SetValue>("value");
    c.Method<&Dropdown::SetValueWithoutNotify>("SetValueWithoutNotify");
    c.Method<&Dropdown::RefreshShownValue>("RefreshShownValue");
    c.Method<&Dropdown::Show>("Show");
    c.Method<&Dropdown::Hide>("Hide");
    // A C++ method, but published as a property: scripts read isExpanded without calling it.
    c.Property<&Dropdown::IsExpanded>("isExpanded");
    c.Property<[](Dropdown& d) { return RefTo(d, d.onValueChanged); }>("onValueChanged");
}
