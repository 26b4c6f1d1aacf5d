/*
 * Collects the children a layout group arranges, stores the group's size totals and turns offsets
 * from the top left into anchored positions. CalculateLayoutInputHorizontal refills the child
 * list; derived groups then read it, store totals through SetLayoutInputForAxis and place children
 * with SetChildAlongAxis. Axis 0 is horizontal and axis 1 vertical throughout. Changing a setting
 * only asks for a rebuild and moves nothing by itself.
 */
#include "engine/ui/layout_group.hpp"

#include "engine/game_object.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/layout_utility.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// Children are found again at the next rebuild, not copied.
LayoutGroup::LayoutGroup(const LayoutGroup& other)
    : UIBehaviour(other), ILayoutElement(other), ILayoutGroup(other),
      padding_(other.padding_), child_alignment_(other.child_alignment_) {}

void LayoutGroup::SetPadding(const RectOffset& p) { Set(padding_, p); }
void LayoutGroup::SetChildAlignment(TextAnchor a) { Set(child_alignment_, a); }

void LayoutGroup::SetDirty() {
    if (IsActive()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnDisable() {
    // The parent's layout (if a group) loses this group's sizes.
    if (auto* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(rt->parent()));
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // The list holds plain pointers that do not keep the children alive, so it is emptied first,
    // even when there is no transform to refill it from.
    children_.clear();
    auto* rt = rectTransform();
    if (!rt) return;
    for (auto& child : rt->Children()) {
        if (!child->activeInHierarchy()) continue;
        auto* r = dynamic_cast<RectTransform*>(child->transform());
        if (r && !LayoutUtility::IgnoresLayout(*r)) children_.push_back(r);
    }
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    total_min_[axis] = min;
    total_preferred_[axis] = preferred;
    total_flexible_[axis] = flexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(child_alignment_);
    // Reads the enum as rows of three, left to right and top to bottom: value 5 is column 2 of row
    // 1, so 1.0 horizontally and 0.5 vertically. The order of TextAnchor must stay that way.
    return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    float required = requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
    auto* rt = rectTransform();
    float available = rt ? (axis == 0 ? rt->rect().width : rt->rect().height) : 0;
    // In a width of 200 with 10 of padding on each side, content of 100 leaves 80; centred, it
    // starts at 10 + 40 = 50. Content that is too large makes this negative, and centre or end
    // alignment then starts before the padding edge.
    float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

namespace {
// Anchors the child to the parent's upper-left corner on one axis, changing
// only what differs (every change re-lays out the child).
void AnchorToStart(RectTransform& child, int axis) {
    Vector2 mn = child.anchorMin(), mx = child.anchorMax();
    float want = axis == 0 ? 0.f : 1.f;
    float& a = axis == 0 ? mn.x : mn.y;
    float& b = axis == 0 ? mx.x : mx.y;
    if (a == want && b == want) return;
    a = b = want;
    child.SetAnchorMin(mn);
    child.SetAnchorMax(mx);
}

// Expects AnchorToStart to have run on this axis: only with both anchors at one point is sizeDelta
// the size itself.
void SetAxis(RectTransform& child, int axis, float pos, float size) {
    Vector2 sd = child.sizeDelta();
    if ((axis == 0 ? sd.x : sd.y) != size) {
        (axis == 0 ? sd.x : sd.y) = size;
        child.SetSizeDelta(sd);
    }
    Vector2 ap = child.anchoredPosition();
    // Positions count down from the top while y grows upwards, hence the minus signs: pos 10, size
    // 20 and pivot 0.5 give -20.
    float want = axis == 0 ? pos + size * child.pivot().x : -pos - size * (1 - child.pivot().y);
    if ((axis == 0 ? ap.x : ap.y) != want) {
        (axis == 0 ? ap.x : ap.y) = want;
        child.SetAnchoredPosition(ap);
    }
}
}  // namespace

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
    AnchorToStart(child, axis);
    Vector2 ap = child.anchoredPosition();
    // Keeps the child's present size, read after the anchors were joined.
    float size = axis == 0 ? child.sizeDelta().x : child.sizeDelta().y;
    float want = axis == 0 ? pos + size * child.pivot().x : -pos - size * (1 - child.pivot().y);
    if ((axis == 0 ? ap.x : ap.y) != want) {
        (axis == 0 ? ap.x : ap.y) = want;
        child.SetAnchoredPosition(ap);
    }
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
    AnchorToStart(child, axis);
    SetAxis(child, axis, pos, size);
}

}  // namespace engine
