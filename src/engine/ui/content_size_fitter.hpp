#pragma once
// Sizes its own rectangle to the minimum or preferred size the layout
// elements on the object report (a text label's lines, an image's texture, a
// layout group's children, a LayoutElement), per axis. It re-lays out in the frame's
// UI pass after anything that changes the preferred size, and whenever its
// rectangle changes size (the size-change step, which derived fitters extend).
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class ContentSizeFitter : public Cloneable<ContentSizeFitter, UIBehaviour>, public ILayoutSelfController {
public:
    enum class FitMode : int { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

    ContentSizeFitter() = default;
    ContentSizeFitter(const ContentSizeFitter& other);
    const char* TypeName() const override { return "ContentSizeFitter"; }
    ILayoutController* AsLayoutController() override { return this; }

    FitMode horizontalFit() const { return horizontal_; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return vertical_; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void OnRectTransformDimensionsChange() override;

protected:
    void OnEnable() override;
    void SetDirty();

private:
    void Fit(int axis);
    FitMode horizontal_ = FitMode::Unconstrained;
    FitMode vertical_ = FitMode::Unconstrained;
};

}  // namespace engine
