#pragma once
// What sliders and scrollbars share: a value along one axis in one of four
// directions, pressed and dragged without a drag threshold, stepped by the
// arrow keys of its axis while selected (the other axis navigates), and
// announced on every change.
#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class RectTransform;

class AxisControl : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    AxisControl() = default;
    AxisControl(const AxisControl& other);

    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    UIEvent<float> onValueChanged;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;
    void OnRectTransformDimensionsChange() override { UpdateVisuals(); }

protected:
    void OnEnable() override;
    // Stores the constrained value; a change redraws and, if asked, announces.
    void Set(float v, bool notify);
    // The value as the control may hold it (clamped, rounded, snapped).
    virtual float Constrain(float v) const = 0;
    virtual float StepSize() const = 0;
    virtual void UpdateVisuals() = 0;
    int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
    bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
    bool MayDrag(const PointerEventData& e) const;
    // The pointer's distance from the track's start along the axis (from its
    // end when reversed) and the track's length; false without a track.
    bool PointerAlong(const RectTransform* track, const PointerEventData& e, float& along, float& length) const;
    // Sets the anchors of `rt` to span [from, to] on the axis and 0..1 across.
    void AnchorAlong(RectTransform& rt, float from, float to) const;

    Direction direction_ = Direction::LeftToRight;
    float value_ = 0;

private:
    friend void RegisterUiComponents();
};

}  // namespace engine
