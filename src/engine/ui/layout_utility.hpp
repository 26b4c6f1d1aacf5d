#pragma once
// Reads the layout sizes of one rectangle from every active layout element on
// its object (layout elements, groups, and the graphics' preferred sizes).
#include "engine/ui/rect_transform.hpp"

namespace engine {

class LayoutUtility {
public:
    // axis: 0 horizontal, 1 vertical.
    static float GetMinSize(const RectTransform& rect, int axis);
    // Never below the minimum size.
    static float GetPreferredSize(const RectTransform& rect, int axis);
    static float GetFlexibleSize(const RectTransform& rect, int axis);
    // Whether a group above should leave the object out.
    static bool IgnoresLayout(const RectTransform& rect);
};

}  // namespace engine
