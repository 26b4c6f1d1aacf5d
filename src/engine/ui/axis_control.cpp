/*
 * Turns key moves and pointer positions into a constrained value on one axis. Changes meet in Set,
 * which redraws through UpdateVisuals and may notify; derived classes supply the limits, step size
 * and drawing.
 */
#include "engine/ui/axis_control.hpp"

#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
// +1 towards the end of the axis, -1 towards its start, 0 across it.
float MoveSignAlongAxis(MoveDirection dir, int axis, bool reversed) {
    float sign = 0;
    switch (dir) {
        case MoveDirection::Left: sign = axis == 0 ? -1.f : 0.f; break;
        case MoveDirection::Right: sign = axis == 0 ? 1.f : 0.f; break;
        case MoveDirection::Down: sign = axis == 1 ? -1.f : 0.f; break;
        case MoveDirection::Up: sign = axis == 1 ? 1.f : 0.f; break;
        case MoveDirection::None: break;
    }
    return reversed ? -sign : sign;
}
}  // namespace

// Copies direction and value but not onValueChanged, so the copy starts without the original's
// listeners.
AxisControl::AxisControl(const AxisControl& other)
    : Selectable(other), IDragHandler(other), IInitializePotentialDragHandler(other),
      direction_(other.direction_), value_(other.value_) {}

void AxisControl::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void AxisControl::Set(float v, bool notify) {
    float next = Constrain(v);
    float old = value_;
    value_ = next;
    if (old == next) return;
    UpdateVisuals();
    if (notify) {
        // A listener may drop the last other reference to this control; holding one keeps the
        // event alive until Invoke returns.
        auto keep = shared_from_this();
        onValueChanged.Invoke(next);
    }
}

void AxisControl::OnEnable() {
    Selectable::OnEnable();
    // Corrects a stored value that breaks the limits, without notifying listeners.
    value_ = Constrain(value_);
    UpdateVisuals();
}

bool AxisControl::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

bool AxisControl::PointerAlong(const RectTransform* track, const PointerEventData& e, float& along,
                               float& length) const {
    if (!track) return false;
    Rect r = track->rect();
    length = axis() == 0 ? r.width : r.height;
    if (length <= 0) return false;
    Vector3 local = track->InverseTransformPoint({e.position.x, e.position.y, track->position().z});
    along = axis() == 0 ? local.x - r.xMin() : local.y - r.yMin();
    // On a track 100 long, a pointer 30 from the left gives 30, or 70 when reversed. The result is
    // not clamped: a pointer outside the track gives a value below 0 or above the length.
    if (reversed()) along = length - along;
    return true;
}

void AxisControl::AnchorAlong(RectTransform& rt, float from, float to) const {
    Vector2 mn{0, 0}, mx{1, 1};
    (axis() == 0 ? mn.x : mn.y) = from;
    (axis() == 0 ? mx.x : mx.y) = to;
    if (!(rt.anchorMin() == mn)) rt.SetAnchorMin(mn);
    if (!(rt.anchorMax() == mx)) rt.SetAnchorMax(mx);
}

void AxisControl::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void AxisControl::OnMove(AxisEventData& e) {
    float sign = IsActive() && IsInteractable() ? MoveSignAlongAxis(e.moveDir, axis(), reversed()) : 0;
    if (sign == 0) {
        Selectable::OnMove(e);
        return;
    }
    e.Use();
    // For RightToLeft, pressing Left flips the sign to +1 and raises the value by one step. Set
    // constrains the sum again, and the event stays used even if the value cannot move further.
    SetValue(Constrain(value_) + sign * StepSize());
}

}  // namespace engine
