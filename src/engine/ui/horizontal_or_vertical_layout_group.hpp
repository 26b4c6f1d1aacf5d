#pragma once
// Rows and columns: children placed one after another along the main axis
// with `spacing` between them, and across it filling or aligned in the inner
// height (width). With childControl on an axis the group sets the children's
// sizes from their layout sizes: minimum when space is short, up to
// preferred, then the surplus shared by flexible size (childForceExpand
// counts every child as at least 1 flexible). Without it the children keep
// their sizes and are only placed.
#include "engine/ui/layout_group.hpp"
#include "engine/ui/layout_utility.hpp"

namespace engine {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    HorizontalOrVerticalLayoutGroup() = default;
    HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup& other)
        : LayoutGroup(other), spacing_(other.spacing_), expand_{other.expand_[0], other.expand_[1]},
          control_{other.control_[0], other.control_[1]}, reverse_(other.reverse_) {}

    float spacing() const { return spacing_; }
    void SetSpacing(float v) { Set(spacing_, v); }
    bool childForceExpandWidth() const { return expand_[0]; }
    void SetChildForceExpandWidth(bool v) { Set(expand_[0], v); }
    bool childForceExpandHeight() const { return expand_[1]; }
    void SetChildForceExpandHeight(bool v) { Set(expand_[1], v); }
    bool childControlWidth() const { return control_[0]; }
    void SetChildControlWidth(bool v) { Set(control_[0], v); }
    bool childControlHeight() const { return control_[1]; }
    void SetChildControlHeight(bool v) { Set(control_[1], v); }
    // Lays the children out last to first.
    bool reverseArrangement() const { return reverse_; }
    void SetReverseArrangement(bool v) { Set(reverse_, v); }

protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;
    // The children's sizes read by CalcAlongAxis, reused when the same
    // rebuild sets the children on that axis.
    std::vector<LayoutSizes> sizes_[2];
    float spacing_ = 0;
    bool expand_[2] = {true, true};
    bool control_[2] = {true, true};
    bool reverse_ = false;
};

class HorizontalLayoutGroup : public Cloneable<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    const char* TypeName() const override { return "HorizontalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public Cloneable<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup> {
public:
    const char* TypeName() const override { return "VerticalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

}  // namespace engine
