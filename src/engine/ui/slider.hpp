#pragma once
// A value between minValue and maxValue (optionally whole numbers) set by
// pressing or dragging along its track, or by the arrow keys of its axis
// while selected (a tenth of the range a step, or 1 for whole numbers). The
// fill rectangle stretches from the start to the value and the handle sits
// at the value.
#include <memory>

#include "engine/ui/axis_control.hpp"

namespace engine {

class Slider : public Cloneable<Slider, AxisControl> {
public:
    Slider() = default;
    Slider(const Slider& other);
    const char* TypeName() const override { return "Slider"; }

    RectTransform* fillRect() const;
    void SetFillRect(RectTransform* rt);
    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* rt);
    float minValue() const { return min_; }
    void SetMinValue(float v);
    float maxValue() const { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool v);
    // Clamped to the range (and rounded for whole numbers); setting announces a change.
    float value() const { return Constrain(value_); }
    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float v);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    float Constrain(float v) const override;
    float StepSize() const override { return whole_ ? 1 : (max_ - min_) * 0.1f; }
    void UpdateVisuals() override;

private:
    friend void RegisterUiComponents();
    // Sets the value from a screen point along the track.
    void UpdateDrag(const PointerEventData& e);

    std::weak_ptr<Component> fill_rect_;
    std::weak_ptr<Component> handle_rect_;
    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
};

}  // namespace engine
