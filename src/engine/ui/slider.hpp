#pragma once
// A value between minValue and maxValue (optionally whole numbers) set by
// pressing or dragging along its track, or by the arrow keys of its axis
// while selected (a tenth of the range a step, or 1 for whole numbers; the
// other axis moves the selection as usual). The fill rectangle stretches
// from the start to the value and the handle sits at the value. Every change
// of the value is announced with the new value.
#include <memory>

#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class RectTransform;

class Slider : public Cloneable<Slider, Selectable>,
               public IDragHandler,
               public IInitializePotentialDragHandler {
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;
    Slider(const Slider& other);
    const char* TypeName() const override { return "Slider"; }

    RectTransform* fillRect() const;
    void SetFillRect(RectTransform* rt);
    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* rt);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    float minValue() const { return min_; }
    void SetMinValue(float v);
    float maxValue() const { return max_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void SetWholeNumbers(bool v);
    float value() const;
    // Clamped to the range (and rounded for whole numbers); announces a change.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // 0 at minValue, 1 at maxValue (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

protected:
    void OnEnable() override;
    void Set(float v, bool notify);

private:
    friend void RegisterUiComponents();
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    float ClampValue(float v) const;
    float StepSize() const { return whole_ ? 1 : (max_ - min_) * 0.1f; }
    void UpdateVisuals();
    // Sets the value from a screen point along the track.
    void UpdateDrag(const PointerEventData& e);
    bool MayDrag(const PointerEventData& e) const;

    std::weak_ptr<Component> fill_rect_;
    std::weak_ptr<Component> handle_rect_;
    Direction direction_ = Direction::LeftToRight;
    float min_ = 0;
    float max_ = 1;
    bool whole_ = false;
    float value_ = 0;
};

}  // namespace engine
