/*
 * Converts between a value in a range, its fraction from 0 to 1, and anchors on the track. A press
 * or drag becomes a fraction that SetNormalizedValue scales to the range, and UpdateVisuals goes
 * the other way to place the fill and the handle. The range and rounding setters store their
 * setting before calling Set, since Constrain reads it.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/reference_map.hpp"
#include "engine/ui/component_ref.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// The copied references still point at the source's rectangles until RemapReferences replaces
// them.
Slider::Slider(const Slider& other)
    : Cloneable<Slider, AxisControl>(other), fill_rect_(other.fill_rect_), handle_rect_(other.handle_rect_),
      min_(other.min_), max_(other.max_), whole_(other.whole_) {}

void Slider::RemapReferences(const ReferenceMap& map) {
    Selectable::RemapReferences(map);
    fill_rect_ = map.Map(fill_rect_);
    handle_rect_ = map.Map(handle_rect_);
}

RectTransform* Slider::fillRect() const { return HeldRef<RectTransform>(fill_rect_); }
RectTransform* Slider::handleRect() const { return HeldRef<RectTransform>(handle_rect_); }

void Slider::SetFillRect(RectTransform* rt) {
    fill_rect_ = HoldRef(rt);
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rt) {
    handle_rect_ = HoldRef(rt);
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
    // The same value can be another fraction of the new range: 5 is half of 0 to 10 but a quarter
    // of 0 to 20.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
    whole_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::Constrain(float v) const {
    if (std::isnan(v)) v = min_;
    // The minimum may be above the maximum, and std::clamp needs its bounds in order.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    return whole_ ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    if (max_ == min_) return 0;
    // This also holds for a range that runs downwards: from 10 to 0, the value 7.5 gives -2.5 /
    // -10 = 0.25.
    return std::clamp((value() - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float v) {
    // NaN leaves the present value alone here, while Constrain turns it into the minimum.
    if (std::isnan(v)) return;
    SetValue(min_ + (max_ - min_) * std::clamp(v, 0.f, 1.f));
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect()) {
        if (reversed())
            AnchorAlong(*fill, 1 - n, 1);
        else
            AnchorAlong(*fill, 0, n);
    }
    if (RectTransform* handle = handleRect()) {
        // At 0.3 a reversed slider fills 0.7 to 1 and has its handle at 0.7.
        float at = reversed() ? 1 - n : n;
        AnchorAlong(*handle, at, at);
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    // The track is the rectangle the handle (or the fill) moves in.
    RectTransform* track = nullptr;
    if (RectTransform* h = handleRect()) track = dynamic_cast<RectTransform*>(h->parent());
    if (!track)
        if (RectTransform* f = fillRect()) track = dynamic_cast<RectTransform*>(f->parent());
    if (!track) track = rectTransform();
    float along, length;
    if (PointerAlong(track, e, along, length)) SetNormalizedValue(std::clamp(along / length, 0.f, 1.f));
}

void Slider::OnPointerDown(PointerEventData& e) {
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (MayDrag(e)) UpdateDrag(e);
}

}  // namespace engine
