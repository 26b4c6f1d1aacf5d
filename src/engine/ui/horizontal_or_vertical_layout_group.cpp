/*
 * Lays children out in a single row or column, in two steps per axis. CalcAlongAxis measures each
 * child, caches the sizes and reports the group's totals; SetChildrenAlongAxis uses that cache and
 * those totals to share out the real size, so it has to come second. Both treat the group's own
 * direction, where sizes add up, differently from the cross direction, where the largest child
 * decides.
 */
#include "engine/ui/horizontal_or_vertical_layout_group.hpp"

#include <algorithm>

#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
float AxisOf(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
}  // namespace

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform& child, int axis, float& min, float& preferred,
                                                    float& flexible) const {
    if (!control_[axis]) {
        // A child whose size the group does not control counts with its current size as both
        // minimum and preferred, so it is never planned smaller.
        min = preferred = AxisOf(child.sizeDelta(), axis);
        flexible = 0;
    } else {
        LayoutSizes sizes = LayoutUtility::GetLayoutSizes(child, axis);
        min = sizes.min;
        preferred = sizes.preferred;
        flexible = sizes.flexible;
    }
    // Expanding gives each child a weight of at least 1, so children with no flexible size also
    // get a share of spare space.
    if (expand_[axis]) flexible = std::max(flexible, 1.f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float combined_padding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    float total_min = combined_padding, total_preferred = combined_padding, total_flexible = 0;
    // True on the cross axis: a vertical group on axis 0, or a horizontal one on axis 1.
    bool along_other_axis = isVertical != (axis == 1);
    const auto& children = rectChildren();
    auto& sizes = sizes_[axis];
    sizes.clear();
    for (RectTransform* child : children) {
        float min, preferred, flexible;
        GetChildSizes(*child, axis, min, preferred, flexible);
        sizes.push_back({min, preferred, flexible});
        if (along_other_axis) {
            total_min = std::max(min + combined_padding, total_min);
            total_preferred = std::max(preferred + combined_padding, total_preferred);
            total_flexible = std::max(flexible, total_flexible);
        } else {
            // Spacing is added after each child and the surplus one is taken off below: three
            // minimums of 50 with spacing 10 and padding 20 give 20 + 180 - 10 = 190.
            total_min += min + spacing_;
            total_preferred += preferred + spacing_;
            total_flexible += flexible;
        }
    }
    if (!along_other_axis && !children.empty()) {
        total_min -= spacing_;
        total_preferred -= spacing_;
    }
    // The preferred total is raised to the minimum if the children's values put it lower.
    SetLayoutInputForAxis(total_min, std::max(total_min, total_preferred), total_flexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    auto* rt = rectTransform();
    if (!rt) return;
    float size = AxisOf(rt->rect().size(), axis);
    float combined_padding = static_cast<float>(axis == 0 ? padding().horizontal() : padding().vertical());
    float alignment = GetAlignmentOnAxis(axis);
    bool along_other_axis = isVertical != (axis == 1);
    const auto& all = rectChildren();
    // Only the number of entries is compared. If it differs from the child count, sizes are
    // measured again on demand.
    const bool cached = sizes_[axis].size() == all.size();
    auto sizes_of = [&](size_t i, float& min, float& preferred, float& flexible) {
        // The same index picks the child and its cached sizes, so they stay paired when reversed;
        // of 3 children, i = 0 takes number 2.
        size_t k = reverse_ ? all.size() - 1 - i : i;
        if (cached) {
            min = sizes_[axis][k].min;
            preferred = sizes_[axis][k].preferred;
            flexible = sizes_[axis][k].flexible;
        } else {
            GetChildSizes(*all[k], axis, min, preferred, flexible);
        }
        return all[k];
    };

    if (along_other_axis) {
        float inner = size - combined_padding;
        for (size_t i = 0; i < all.size(); ++i) {
            float min, preferred, flexible;
            RectTransform* child = sizes_of(i, min, preferred, flexible);
            // With size 200, padding 20, minimum 50 and preferred 100, a child gets 100, or the
            // full inner 180 if flexible. Taking the maximum with min keeps the upper bound from
            // falling below the lower one, as std::clamp requires.
            float required = std::clamp(inner, min, flexible > 0 ? std::max(min, size) : std::max(min, preferred));
            float start = GetStartOffset(axis, required);
            if (control_[axis]) {
                SetChildAlongAxis(*child, axis, start, required);
            } else {
                // An uncontrolled child keeps its size and is shifted inside its slot: 100 wide in
                // a slot of 180 at alignment 0.5 moves by 40.
                float offset_in_cell = (required - AxisOf(child->sizeDelta(), axis)) * alignment;
                SetChildAlongAxis(*child, axis, start + offset_in_cell);
            }
        }
        return;
    }

    float pos = static_cast<float>(axis == 0 ? padding().left : padding().top);
    float flexible_multiplier = 0;
    float surplus = size - GetTotalPreferredSize(axis);
    if (surplus > 0) {
        // Spare space either moves the whole block by the alignment, when no child is flexible, or
        // is split by weight: 90 over weights 1 and 2 adds 30 and 60.
        if (GetTotalFlexibleSize(axis) == 0)
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - combined_padding);
        else if (GetTotalFlexibleSize(axis) > 0)
            flexible_multiplier = surplus / GetTotalFlexibleSize(axis);
    }
    // Between the minimum and preferred totals the children share the space
    // in proportion.
    float min_max_lerp = 0;
    // For totals of 100 minimum and 200 preferred, a size of 150 gives 0.5. Equal totals skip the
    // division by zero, and a size below the minimum gives 0, so children keep their minimums and
    // overflow.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        min_max_lerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                                  0.f, 1.f);
    for (size_t i = 0; i < all.size(); ++i) {
        float min, preferred, flexible;
        RectTransform* child = sizes_of(i, min, preferred, flexible);
        float child_size = min + (preferred - min) * min_max_lerp + flexible * flexible_multiplier;
        if (control_[axis]) {
            SetChildAlongAxis(*child, axis, pos, child_size);
        } else {
            float offset_in_cell = (child_size - AxisOf(child->sizeDelta(), axis)) * alignment;
            SetChildAlongAxis(*child, axis, pos + offset_in_cell);
        }
        // Advances by the slot, not by the child's own size, so an uncontrolled child does not
        // shift the ones after it.
        pos += child_size + spacing();
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    // The base pass comes first, before CalcAlongAxis reads the child list. Passing true makes the
    // width the cross axis here.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

}  // namespace engine
