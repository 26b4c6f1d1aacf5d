#pragma once
// The base of layout groups: components that place and size the active
// children of their object (those not ignoring layout) inside the padding,
// aligned by childAlignment where the children leave room. A group is also a
// layout element: it reports the sizes its children need, so groups nest and
// a content-size fitter can size an object to its group.
#include <vector>

#include "engine/math.hpp"
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
    bool operator==(const RectOffset&) const = default;
};

class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
public:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup& other);
    const char* TypeName() const override { return "LayoutGroup"; }
    ILayoutElement* AsLayoutElement() override { return this; }
    ILayoutController* AsLayoutController() override { return this; }

    const RectOffset& padding() const { return padding_; }
    void SetPadding(const RectOffset& p);
    TextAnchor childAlignment() const { return child_alignment_; }
    void SetChildAlignment(TextAnchor a);

    // Finds the children to lay out; derived groups then add their sizes.
    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return total_min_[0]; }
    float preferredWidth() const override { return total_preferred_[0]; }
    float flexibleWidth() const override { return total_flexible_[0]; }
    float minHeight() const override { return total_min_[1]; }
    float preferredHeight() const override { return total_preferred_[1]; }
    float flexibleHeight() const override { return total_flexible_[1]; }

    void OnRectTransformDimensionsChange() override { SetDirty(); }
    // Asks for a rebuild in the frame's UI pass.
    void SetDirty();

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override;
    const std::vector<RectTransform*>& rectChildren() const { return children_; }
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    float GetTotalMinSize(int axis) const { return total_min_[axis]; }
    float GetTotalPreferredSize(int axis) const { return total_preferred_[axis]; }
    float GetTotalFlexibleSize(int axis) const { return total_flexible_[axis]; }
    // 0 start (left / top), 0.5 middle, 1 end, from childAlignment.
    float GetAlignmentOnAxis(int axis) const;
    // Where content of that size (padding excluded) starts, measured from
    // the left or top edge.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    // Places a child at `pos` from the left / top edge, optionally sizing it.
    void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;
    void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;
    template <class T>
    void Set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }

private:
    RectOffset padding_;
    TextAnchor child_alignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> children_;
    float total_min_[2] = {0, 0};
    float total_preferred_[2] = {0, 0};
    float total_flexible_[2] = {0, 0};
};

}  // namespace engine
