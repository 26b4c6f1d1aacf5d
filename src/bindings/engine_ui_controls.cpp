// The UI kit's value controls for scripts, under "Engine.": Slider,
// Scrollbar and their float event. Events are held as in engine_ui.cpp (engine_ui_support.hpp).
#include "bindings/engine_ui_support.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/scrollbar.hpp"
#include "engine/ui/slider.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::Scrollbar;
using engine::Slider;
using ferlow_bindings::EnumArg;
using ferlow_bindings::FloatEvent;
using ferlow_bindings::PublishEvent;
using ferlow_bindings::RefTo;

}  // namespace

FERLOW_LUA_CLASS(FloatEvent, "Engine.UIEventFloat") { PublishEvent(c); }

FERLOW_LUA_CLASS(Slider, "Engine.Slider") {
    c.Base<engine::Selectable>();
    c.Property<&Slider::fillRect, &Slider::SetFillRect>("fillRect");
    c.Property<&Slider::handleRect, &Slider::SetHandleRect>("handleRect");
    c.Property<[](const Slider& s) { return static_cast<int>(s.direction()); },
               [](Slider& s, int d) { s.SetDirection(EnumArg<Slider::Direction>(d, 4, "direction")); }>("direction");
    c.Property<&Slider::minValue, &Slider::SetMinValue>("minValue");
    c.Property<&Slider::maxValue, &Slider::SetMaxValue>("maxValue");
    c.Property<&Slider::wholeNumbers, &Slider::SetWholeNumbers>("wholeNumbers");
    c.Property<&Slider::value, &Slider::SetValue>("value");
    c.Property<&Slider::normalizedValue, &Slider::SetNormalizedValue>("normalizedValue");
    c.Method<&Slider::SetValueWithoutNotify>("SetValueWithoutNotify");
    c.Property<[](Slider& s) { return RefTo(s, s.onValueChanged); }>("onValueChanged");
    c.Constant("LeftToRight", 0).Constant("RightToLeft", 1).Constant("BottomToTop", 2).Constant("TopToBottom", 3);
}

FERLOW_LUA_CLASS(Scrollbar, "Engine.Scrollbar") {
    c.Base<engine::Selectable>();
    c.Property<&Scrollbar::handleRect, &Scrollbar::SetHandleRect>("handleRect");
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
