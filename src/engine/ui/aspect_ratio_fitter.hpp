#pragma once
// Keeps its rectangle at `aspectRatio` (width / height): one side follows
// the other, or the rectangle fits inside (FitInParent) or covers
// (EnvelopeParent) its parent's rectangle, centred on it.
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class AspectRatioFitter : public Cloneable<AspectRatioFitter, UIBehaviour>, public ILayoutSelfController {
public:
    enum class AspectMode : int { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };

    const char* TypeName() const override { return "AspectRatioFitter"; }
    ILayoutController* AsLayoutController() override { return this; }

    AspectMode aspectMode() const { return mode_; }
    void SetAspectMode(AspectMode m);
    float aspectRatio() const { return ratio_; }
    // Ratios at or below 0 (and NaN) are kept at a small positive value.
    void SetAspectRatio(float r);

    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override { UpdateRect(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

protected:
    void OnEnable() override { SetDirty(); }

private:
    void SetDirty();
    void UpdateRect();
    AspectMode mode_ = AspectMode::None;
    float ratio_ = 1;
};

}  // namespace engine
