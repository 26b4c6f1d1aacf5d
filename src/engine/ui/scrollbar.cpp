#include "engine/ui/scrollbar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/ui/move_along_axis.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

Scrollbar::Scrollbar(const Scrollbar& other)
    : Cloneable<Scrollbar, Selectable>(other), IBeginDragHandler(other), IDragHandler(other),
      IInitializePotentialDragHandler(other), handle_rect_(other.handle_rect_), direction_(other.direction_),
      value_(other.value_), size_(other.size_), steps_(other.steps_) {}

void Scrollbar::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    handle_rect_ = map.Map(handle_rect_);
}

RectTransform* Scrollbar::handleRect() const {
    auto c = Alive(handle_rect_);
    return c ? static_cast<RectTransform*>(c.get()) : nullptr;
}

void Scrollbar::SetHandleRect(RectTransform* rt) {
    handle_rect_ = rt ? std::static_pointer_cast<Component>(rt->shared_from_this()) : nullptr;
    UpdateVisuals();
}

void Scrollbar::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

void Scrollbar::SetSize(float s) {
    size_ = std::isnan(s) ? 0 : std::clamp(s, 0.f, 1.f);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    steps_ = std::clamp(n, 0, 11);
    Set(value_, true);
    UpdateVisuals();
}

float Scrollbar::Snap(float v) const {
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, 0.f, 1.f);
    if (steps_ > 1) v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
    return v;
}

float Scrollbar::value() const { return Snap(value_); }

void Scrollbar::Set(float v, bool notify) {
    float next = Snap(v);
    float old = value_;
    value_ = next;
    if (old == next) return;
    UpdateVisuals();
    if (notify) {
        auto keep = shared_from_this();
        onValueChanged.Invoke(next);
    }
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    value_ = Snap(value_);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect();
    if (!handle) return;
    float start = value() * (1 - size_);
    if (reversed()) start = 1 - start - size_;
    Vector2 mn{0, 0}, mx{1, 1};
    (axis() == 0 ? mn.x : mn.y) = start;
    (axis() == 0 ? mx.x : mx.y) = start + size_;
    if (!(handle->anchorMin() == mn)) handle->SetAnchorMin(mn);
    if (!(handle->anchorMax() == mx)) handle->SetAnchorMax(mx);
}

RectTransform* Scrollbar::Track() const {
    if (RectTransform* h = handleRect())
        if (auto* parent = dynamic_cast<RectTransform*>(h->parent())) return parent;
    return rectTransform();
}

bool Scrollbar::PointerAlong(const PointerEventData& e, float& along, float& length) const {
    RectTransform* track = Track();
    if (!track) return false;
    Rect r = track->rect();
    length = axis() == 0 ? r.width : r.height;
    if (length <= 0) return false;
    Vector3 local = track->InverseTransformPoint({e.position.x, e.position.y, track->position().z});
    along = axis() == 0 ? local.x - r.xMin() : local.y - r.yMin();
    if (reversed()) along = length - along;
    return true;
}

bool Scrollbar::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    float along, length;
    if (!PointerAlong(e, along, length)) return;
    float handle_start = value() * (1 - size_) * length, handle_len = size_ * length;
    // Beside the handle: one page towards the pointer.
    if (along < handle_start)
        SetValue(value() - std::max(size_, 0.1f));
    else if (along > handle_start + handle_len)
        SetValue(value() + std::max(size_, 0.1f));
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    float along, length;
    if (!MayDrag(e) || !PointerAlong(e, along, length)) return;
    float handle_start = value() * (1 - size_) * length;
    grab_offset_ = std::clamp(along - handle_start, 0.f, size_ * length);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    float along, length;
    if (!MayDrag(e) || !PointerAlong(e, along, length)) return;
    float free = (1 - size_) * length;
    if (free <= 0) return;
    SetValue((along - grab_offset_) / free);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::OnMove(AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    float sign = MoveSignAlongAxis(e.moveDir, axis(), reversed());
    if (sign == 0) {
        Selectable::OnMove(e);
        return;
    }
    e.Use();
    float step = steps_ > 1 ? 1.f / static_cast<float>(steps_ - 1) : 0.1f;
    SetValue(value() + sign * step);
}

}  // namespace engine
