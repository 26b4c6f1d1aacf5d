#pragma once
// A bar whose handle covers `size` (0..1) of its track at `value` (0..1):
// dragging the handle moves it, pressing the track beside the handle pages
// one handle length towards the pointer, and the arrow keys of its axis step
// it while selected (one step of numberOfSteps, or a tenth). A scroll view
// that has it as a scrollbar keeps value and size in step with its content
// and follows its changes.
#include <memory>

#include "engine/ui/axis_control.hpp"

namespace engine {

class Scrollbar : public Cloneable<Scrollbar, AxisControl>, public IBeginDragHandler {
public:
    Scrollbar() = default;
    Scrollbar(const Scrollbar& other);
    const char* TypeName() const override { return "Scrollbar"; }

    RectTransform* handleRect() const;
    void SetHandleRect(RectTransform* rt);
    // 0..1; with numberOfSteps above 1 it snaps to one of that many values.
    float value() const { return Constrain(value_); }
    // The handle's share of the track, 0..1.
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return steps_; }
    void SetNumberOfSteps(int n);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void RemapReferences(const ReferenceMap& map) override;

protected:
    float Constrain(float v) const override;
    float StepSize() const override { return steps_ > 1 ? 1.f / static_cast<float>(steps_ - 1) : 0.1f; }
    void UpdateVisuals() override;

private:
    friend void RegisterUiComponents();
    RectTransform* Track() const;

    std::weak_ptr<Component> handle_rect_;
    float size_ = 0.2f;
    int steps_ = 0;
    float grab_offset_ = 0;  // the pointer from the handle's start when a drag began
};

}  // namespace engine
