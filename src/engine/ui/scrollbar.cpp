/*
 * Turns a value and a handle size, both from 0 to 1, into anchors for the handle, and turns
 * pointer positions along the track back into a value. The handle can travel only over the part of
 * the track it leaves free, 1 - size, so drawing, paging and dragging all use that factor. OnDrag
 * relies on the grab offset that OnBeginDrag stored.
 */
#include "engine/ui/scrollbar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// The grab offset belongs to a running drag, so a copy starts with the default of 0.
Scrollbar::Scrollbar(const Scrollbar& other)
    : Cloneable<Scrollbar, AxisControl>(other), IBeginDragHandler(other), handle_rect_(other.handle_rect_),
      size_(other.size_), steps_(other.steps_) {}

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

void Scrollbar::SetSize(float s) {
    size_ = std::isnan(s) ? 0 : std::clamp(s, 0.f, 1.f);
    UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int n) {
    steps_ = std::clamp(n, 0, 11);
    Set(value_, true);
    UpdateVisuals();
}

float Scrollbar::Constrain(float v) const {
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, 0.f, 1.f);
    // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. The test also keeps the divisor above zero.
    if (steps_ > 1) v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
    return v;
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = handleRect();
    if (!handle) return;
    float start = value() * (1 - size_);
    // Value 0.25 with size 0.2 starts at 0.2; reversed, the handle covers 0.6 to 0.8.
    if (reversed()) start = 1 - start - size_;
    AnchorAlong(*handle, start, start + size_);
}

RectTransform* Scrollbar::Track() const {
    if (RectTransform* h = handleRect())
        if (auto* parent = dynamic_cast<RectTransform*>(h->parent())) return parent;
    return rectTransform();
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    float along, length;
    if (!PointerAlong(Track(), e, along, length)) return;
    float handle_start = value() * (1 - size_) * length, handle_len = size_ * length;
    // Beside the handle: one page towards the pointer.
    if (along < handle_start)
        SetValue(value() - std::max(size_, 0.1f));
    else if (along > handle_start + handle_len)
        SetValue(value() + std::max(size_, 0.1f));
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    float along, length;
    if (!MayDrag(e) || !PointerAlong(Track(), e, along, length)) return;
    float handle_start = value() * (1 - size_) * length;
    // Keeps the handle from jumping to the pointer; a grab beside the handle counts as one at its
    // nearer end.
    grab_offset_ = std::clamp(along - handle_start, 0.f, size_ * length);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    float along, length;
    if (!MayDrag(e) || !PointerAlong(Track(), e, along, length)) return;
    float free = (1 - size_) * length;
    // A handle of size 1 has nowhere to go, and the division would be by zero. On a track of 200
    // with size 0.2, 160 is free, so a pointer at 100 with offset 20 gives 0.5.
    if (free > 0) SetValue((along - grab_offset_) / free);
}

}  // namespace engine
