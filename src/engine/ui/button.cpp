/*
 * Routes left clicks and Submit through one guarded press that invokes onClick.
 */
#include "engine/ui/button.hpp"

namespace engine {

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    // A listener may drop the last other reference to this button.
    auto keep = shared_from_this();
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) { Press(); }

}  // namespace engine
