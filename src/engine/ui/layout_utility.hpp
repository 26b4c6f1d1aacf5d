#pragma once
// Reads the layout sizes of one rectangle from every active layout element on
// its object (layout elements, groups, and the graphics' preferred sizes).
#include "engine/ui/rect_transform.hpp"

namespace engine {

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

class LayoutUtility {
public:
    // axis: 0 horizontal, 1 vertical. For each size the highest priority
    // with a value (>= 0) wins, equal priorities taking the largest; no value
    // reads 0. The preferred size is never below the minimum.
    static LayoutSizes GetLayoutSizes(const RectTransform& rect, int axis);
    static float GetMinSize(const RectTransform& rect, int axis) { return GetLayoutSizes(rect, axis).min; }
    static float GetPreferredSize(const RectTransform& rect, int axis) { return GetLayoutSizes(rect, axis).preferred; }
    static float GetFlexibleSize(const RectTransform& rect, int axis) { return GetLayoutSizes(rect, axis).flexible; }
    // Whether a group above should leave the object out.
    static bool IgnoresLayout(const RectTransform& rect);
};

}  // namespace engine
