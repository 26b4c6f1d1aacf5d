/*
 * Marks its rectangle for layout when a fit mode, its enabled state or its size changes, then sets
 * each fitted axis to the measured size during the layout pass. SetDirty only queues work; Fit
 * does the resizing when the pass calls SetLayoutHorizontal and SetLayoutVertical.
 */
#include "engine/ui/content_size_fitter.hpp"

#include "engine/game_object.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// Copies the modes without marking anything dirty; OnEnable does that for the copy.
ContentSizeFitter::ContentSizeFitter(const ContentSizeFitter& other)
    : Cloneable<ContentSizeFitter, UIBehaviour>(other), ILayoutSelfController(other),
      horizontal_(other.horizontal_), vertical_(other.vertical_) {}

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    if (m == horizontal_) return;
    horizontal_ = m;
    SetDirty();
}

void ContentSizeFitter::SetVerticalFit(FitMode m) {
    if (m == vertical_) return;
    vertical_ = m;
    SetDirty();
}

void ContentSizeFitter::OnEnable() { SetDirty(); }

void ContentSizeFitter::SetDirty() {
    if (IsActive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::OnRectTransformDimensionsChange() { SetDirty(); }

void ContentSizeFitter::Fit(int axis) {
    FitMode mode = axis == 0 ? horizontal_ : vertical_;
    RectTransform* rt = rectTransform();
    if (mode == FitMode::Unconstrained || !rt || !gameObject()) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis) : LayoutUtility::GetPreferredSize(*rt, axis);
    float current = axis == 0 ? rt->rect().width : rt->rect().height;
    // A resize comes back through OnRectTransformDimensionsChange and queues another layout.
    // Skipping an equal size ends that cycle once the measured size settles.
    if (current != size)
        rt->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void ContentSizeFitter::SetLayoutHorizontal() { Fit(0); }
void ContentSizeFitter::SetLayoutVertical() { Fit(1); }

}  // namespace engine
