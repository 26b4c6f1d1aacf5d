/*
 * Derives one side of a rectangle from the other, or both from the parent's size, using a width /
 * height ratio. Setters and enabling only mark the layout for rebuild; the sizes are written
 * later, when the layout pass calls SetLayoutVertical.
 */
#include "engine/ui/aspect_ratio_fitter.hpp"

#include <cmath>

#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

void AspectRatioFitter::SetAspectMode(AspectMode m) {
    if (m == mode_) return;
    mode_ = m;
    SetDirty();
}

void AspectRatioFitter::SetAspectRatio(float r) {
    // Written as a negated comparison so that NaN, which fails it, also becomes 0.001. UpdateRect
    // divides by the ratio, so it must stay above zero.
    if (!(r > 0.001f)) r = 0.001f;
    if (r == ratio_) return;
    ratio_ = r;
    SetDirty();
}

void AspectRatioFitter::SetDirty() {
    if (IsActive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void AspectRatioFitter::UpdateRect() {
    RectTransform* rt = rectTransform();
    if (!rt || !IsActive()) return;
    using Axis = RectTransform::Axis;
    switch (mode_) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            rt->SetSizeWithCurrentAnchors(Axis::Vertical, rt->rect().width / ratio_);
            return;
        case AspectMode::HeightControlsWidth:
            rt->SetSizeWithCurrentAnchors(Axis::Horizontal, rt->rect().height * ratio_);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            auto* parent = dynamic_cast<RectTransform*>(rt->parent());
            if (!parent) return;
            Vector2 ps = parent->rect().size();
            Vector2 size{ps.x, ps.x / ratio_};
            bool too_tall = size.y > ps.y;
            // With a 200x100 parent and ratio 1, the width-led size is 200x200, too tall:
            // FitInParent switches to 100x100, while EnvelopeParent keeps 200x200.
            if (mode_ == AspectMode::FitInParent ? too_tall : !too_tall) size = {ps.y * ratio_, ps.y};
            // Stretched over the parent, the size beyond it is the difference.
            if (!(rt->anchorMin() == Vector2{0, 0})) rt->SetAnchorMin({0, 0});
            if (!(rt->anchorMax() == Vector2{1, 1})) rt->SetAnchorMax({1, 1});
            if (!(rt->anchoredPosition() == Vector2{})) rt->SetAnchoredPosition({});
            // In that example fitting gives a delta of (-100, 0) and enveloping (0, 100).
            Vector2 delta = size - ps;
            if (!(rt->sizeDelta() == delta)) rt->SetSizeDelta(delta);
            return;
        }
    }
}

}  // namespace engine
