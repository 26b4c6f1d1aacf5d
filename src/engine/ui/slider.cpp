#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/ui/move_along_axis.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

Slider::Slider(const Slider& other)
    : Cloneable<Slider, Selectable>(other), IDragHandler(other), IInitializePotentialDragHandler(other),
      fill_rect_(other.fill_rect_), handle_rect_(other.handle_rect_), direction_(other.direction_),
      min_(other.min_), max_(other.max_), whole_(other.whole_), value_(other.value_) {}

void Slider::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    fill_rect_ = map.Map(fill_rect_);
    handle_rect_ = map.Map(handle_rect_);
}

namespace {
RectTransform* RectOf(const std::weak_ptr<Component>& w) {
    auto c = Alive(w);
    return c ? static_cast<RectTransform*>(c.get()) : nullptr;
}
std::weak_ptr<Component> Hold(RectTransform* rt) {
    return rt ? std::static_pointer_cast<Component>(rt->shared_from_this()) : nullptr;
}
}  // namespace

RectTransform* Slider::fillRect() const { return RectOf(fill_rect_); }
RectTransform* Slider::handleRect() const { return RectOf(handle_rect_); }

void Slider::SetFillRect(RectTransform* rt) {
    fill_rect_ = Hold(rt);
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rt) {
    handle_rect_ = Hold(rt);
    UpdateVisuals();
}

void Slider::SetDirection(Direction d) {
    direction_ = d;
    UpdateVisuals();
}

// A new range or rounding re-clamps the value and announces a change.
void Slider::SetMinValue(float v) {
    min_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    whole_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::ClampValue(float v) const {
    if (std::isnan(v)) v = min_;
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

float Slider::value() const { return ClampValue(value_); }

float Slider::normalizedValue() const {
    if (max_ == min_) return 0;
    return std::clamp((value() - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float v) {
    if (std::isnan(v)) return;
    SetValue(min_ + (max_ - min_) * std::clamp(v, 0.f, 1.f));
}

void Slider::Set(float v, bool notify) {
    float next = ClampValue(v);
    float old = value_;
    value_ = next;
    if (old == next) return;
    UpdateVisuals();
    if (notify) {
        auto keep = shared_from_this();
        onValueChanged.Invoke(next);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int a = axis();
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect()) {
        Vector2 mn{0, 0}, mx{1, 1};
        if (reversed())
            (a == 0 ? mn.x : mn.y) = 1 - n;
        else
            (a == 0 ? mx.x : mx.y) = n;
        if (!(fill->anchorMin() == mn)) fill->SetAnchorMin(mn);
        if (!(fill->anchorMax() == mx)) fill->SetAnchorMax(mx);
    }
    if (RectTransform* handle = handleRect()) {
        Vector2 mn{0, 0}, mx{1, 1};
        float at = reversed() ? 1 - n : n;
        (a == 0 ? mn.x : mn.y) = at;
        (a == 0 ? mx.x : mx.y) = at;
        if (!(handle->anchorMin() == mn)) handle->SetAnchorMin(mn);
        if (!(handle->anchorMax() == mx)) handle->SetAnchorMax(mx);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return IsActive() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(const PointerEventData& e) {
    // The track is the rectangle the handle (or the fill) moves in.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect()) track = dynamic_cast<RectTransform*>(h->parent());
    if (!track)
        if (RectTransform* f = fillRect()) track = dynamic_cast<RectTransform*>(f->parent());
    if (!track) track = rectTransform();
    if (!track) return;
    Rect r = track->rect();
    float size = axis() == 0 ? r.width : r.height;
    if (size <= 0) return;
    Vector3 local = track->InverseTransformPoint({e.position.x, e.position.y, track->position().z});
    float t = ((axis() == 0 ? local.x - r.xMin() : local.y - r.yMin())) / size;
    t = std::clamp(t, 0.f, 1.f);
    SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (MayDrag(e)) UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnMove(AxisEventData& e) {
    if (!IsActive() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // Along the slider's axis the arrows change the value (towards the end
    // they point at); across it they move the selection.
    float sign = MoveSignAlongAxis(e.moveDir, axis(), reversed());
    if (sign == 0) {
        Selectable::OnMove(e);
        return;
    }
    e.Use();
    SetValue(value() + sign * StepSize());
}

}  // namespace engine
