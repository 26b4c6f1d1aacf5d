/*
 * Keeps an on/off value and shows it through the alpha of a linked graphic. Clicks and Submit go
 * through InternalToggle, which checks that the control is active and interactable; the setters
 * skip that check. Both routes end in Set, which repaints before it notifies.
 */
#include "engine/ui/toggle.hpp"

#include "engine/reference_map.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

// onValueChanged is left out, so a copy starts without listeners. The copied graphic_ still points
// at the source's graphic until RemapReferences translates it.
Toggle::Toggle(const Toggle& other)
    : Cloneable<Toggle, Selectable>(other), IPointerClickHandler(other), ISubmitHandler(other),
      is_on_(other.is_on_), graphic_(other.graphic_) {}

void Toggle::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    graphic_ = map.Map(graphic_);
}

Graphic* Toggle::graphic() const {
    auto g = Alive(graphic_);
    return g ? static_cast<Graphic*>(g.get()) : nullptr;
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g ? std::static_pointer_cast<Component>(g->shared_from_this()) : nullptr;
    PlayEffect();
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (on == is_on_) return;
    is_on_ = on;
    PlayEffect();
    if (notify) {
        // A listener may drop the last outside reference to this toggle; this one keeps it alive
        // until Invoke returns.
        auto keep = shared_from_this();
        onValueChanged.Invoke(is_on_);
    }
}

void Toggle::PlayEffect() {
    if (Graphic* g = graphic()) {
        Color t = g->tint();
        g->CrossFadeColor({t.r, t.g, t.b, is_on_ ? 1.f : 0.f}, 0, true, true);
    }
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    PlayEffect();
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable()) return;
    SetIsOn(!is_on_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

}  // namespace engine
