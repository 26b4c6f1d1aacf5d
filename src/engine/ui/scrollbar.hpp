#pragma once
// A bar whose handle covers `size` (0..1) of its track at `value` (0..1):
// dragging the handle moves it, pressing the track beside the handle pages
// one handle length towards the pointer, and the arrow keys of its axis step
// it while selected (one step of numberOfSteps, or a tenth). A scroll view
// that has it as a scrollbar keeps value and size in step with its content
// and follows its changes. Every change of the value is announced.
#include <memory>

#include "engine/ui/selectable.hpp"
#include "engine/ui/ui_event.hpp"

namespace engine {

class RectTransform;

class Scrollbar : public Cloneable<Scrollbar, Selectable>,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IInitializePotentialDragHandler {
public:
    enum class Direction : int { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Scrollbar() = default;
    Scrollbar(const Scrollbar& other);
    const char* TypeName() const override { return "Scrollbar"; }

    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* rt);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    // 0..1; with numberOfSteps above 1 it snaps to one of that many values.
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // The handle's share of the track, 0..1.
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return steps_; }
    void SetNumberOfSteps(int n);
    UIEvent<float> onValueChanged;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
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
    float Snap(float v) const;
    void UpdateVisuals();
    RectTransform* Track() const;
    // The pointer along the track from its start, in units; false without a track.
    bool PointerAlong(const PointerEventData& e, float& along, float& length) const;
    bool MayDrag(const PointerEventData& e) const;

    std::weak_ptr<Component> handle_rect_;
    Direction direction_ = Direction::LeftToRight;
    float value_ = 0;
    float size_ = 0.2f;
    int steps_ = 0;
    float grab_offset_ = 0;  // the pointer from the handle's start when a drag began
};

}  // namespace engine
