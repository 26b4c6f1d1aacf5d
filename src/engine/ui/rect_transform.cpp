/*
 * Derives a rectangle's size and local position from its anchors, pivot, size delta and anchored
 * position. The setters change these inputs and call Apply, which recomputes the result and, when
 * the size changed, passes the change on to the object's components and child rectangles. Changed
 * works the other way, turning a directly set local position back into an anchored position.
 */
#include "engine/ui/rect_transform.hpp"

#include "engine/game_object.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

RectTransform* UIBehaviour::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

// laid_out_under_ and applying_ are not copied: they describe the source's own parent and a call
// in progress.
RectTransform::RectTransform(const RectTransform& other)
    : Cloneable<RectTransform, Transform>(other),
      anchor_min_(other.anchor_min_),
      anchor_max_(other.anchor_max_),
      anchored_position_(other.anchored_position_),
      size_delta_(other.size_delta_),
      pivot_(other.pivot_),
      size_(other.size_) {}

namespace {
const RectTransform* AsRect(const Transform* t) { return dynamic_cast<const RectTransform*>(t); }
}  // namespace

// A parent 200 wide with anchors 0 and 1 and a size delta of -20 gives 180. With equal anchors, or
// no parent rectangle, the size is the delta itself.
Vector2 RectTransform::ComputeSize() const {
    const RectTransform* p = AsRect(parent());
    Vector2 parent_size = p ? p->size_ : Vector2{};
    return Vector2::Scale(parent_size, anchor_max_ - anchor_min_) + size_delta_;
}

// The point in the parent's local space from which the anchored position is measured, at the
// pivot's fraction between the anchors. For a parent spanning -100..100, anchors 0.25 and 0.75 and
// pivot 0, it is -50.
Vector2 RectTransform::AnchorReference() const {
    const RectTransform* p = AsRect(parent());
    if (!p) return {};
    Rect pr = p->rect();
    Vector2 a = anchor_min_ + Vector2::Scale(anchor_max_ - anchor_min_, pivot_);
    return pr.min() + Vector2::Scale(pr.size(), a);
}

// The pivot is the local origin: width 100 with pivot 0.25 spans -25..75.
Rect RectTransform::rect() const { return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y}; }

void RectTransform::Apply() {
    Vector2 old_size = size_;
    size_ = ComputeSize();
    // Changed compares this with the current parent to tell a new parent from a plain move.
    laid_out_under_ = parent();
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    // Keeps Changed from reading this write as a direct move.
    applying_ = true;
    SetLocalPosition({ref.x + anchored_position_.x, ref.y + anchored_position_.y, lp.z});
    applying_ = false;
    // An unchanged size ends the descent here.
    if (!(old_size == size_)) NotifyDimensionsChanged();
}

void RectTransform::NotifyDimensionsChanged() {
    if (GameObject* go = gameObject()) {
        for (auto* b : go->GetComponents<UIBehaviour>())
            if (b->isActiveAndEnabled()) b->OnRectTransformDimensionsChange();
    }
    // Runs after the components were told, so their handlers still see the children's old sizes.
    for (auto& child : Children())
        if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) rt->Apply();
}

void RectTransform::Changed() {
    if (applying_) return;
    if (parent() != laid_out_under_) {
        // A new parent: keep the anchored placement and size rules.
        Apply();
        return;
    }
    // The local position was set directly: the anchored position follows it.
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    anchored_position_ = {lp.x - ref.x, lp.y - ref.y};
}

void RectTransform::TakeOver(Transform& old, bool takePlacement) {
    Transform::TakeOver(old, takePlacement);
    if (auto* r = dynamic_cast<RectTransform*>(&old); r && takePlacement) {
        anchor_min_ = r->anchor_min_;
        anchor_max_ = r->anchor_max_;
        anchored_position_ = r->anchored_position_;
        size_delta_ = r->size_delta_;
        pivot_ = r->pivot_;
    } else if (takePlacement) {
        // A plain Transform has no anchors to copy, so its local position becomes the anchored
        // position.
        Vector3 lp = localPosition();
        anchored_position_ = {lp.x, lp.y};
    }
    laid_out_under_ = nullptr;  // lay out at the next change
    Apply();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    anchor_min_ = v;
    Apply();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchor_max_ = v;
    Apply();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchored_position_ = v;
    Apply();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    size_delta_ = v;
    Apply();
}
void RectTransform::SetPivot(Vector2 v) {
    const bool moved = !(v == pivot_);
    const Vector2 old_size = size_;
    pivot_ = v;
    Apply();
    // The rectangle moved around its pivot even when its size stayed: the
    // children anchored to it follow (a resize already laid them out).
    if (moved && old_size == size_)
        for (auto& child : Children())
            if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) rt->Apply();
}

// Distances from the lower and upper anchors to the matching corners. An anchored position of 10,
// size delta 100 and pivot 0.5 give -40 and 60.
Vector2 RectTransform::offsetMin() const { return anchored_position_ - Vector2::Scale(size_delta_, pivot_); }
Vector2 RectTransform::offsetMax() const {
    return anchored_position_ + Vector2::Scale(size_delta_, Vector2::one() - pivot_);
}

// Moves the lower corner and leaves the upper one in place. From -40 and 60, setting -20 shrinks
// the delta to 80 and moves the anchored position to 20, so offsetMax stays 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    size_delta_ -= offset;
    anchored_position_ += Vector2::Scale(offset, Vector2::one() - pivot_);
    Apply();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    size_delta_ += offset;
    anchored_position_ += Vector2::Scale(offset, pivot_);
    Apply();
}

// Solves ComputeSize for the delta: for size 150 under a parent 200 wide with anchors 0 and 0.5,
// it is 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const RectTransform* p = AsRect(parent());
    Vector2 parent_size = p ? p->size_ : Vector2{};
    if (axis == Axis::Horizontal)
        size_delta_.x = size - parent_size.x * (anchor_max_.x - anchor_min_.x);
    else
        size_delta_.y = size - parent_size.y * (anchor_max_.y - anchor_min_.y);
    Apply();
}

// Clockwise from the lower left, with y up.
void RectTransform::GetLocalCorners(Vector3 (&corners)[4]) const {
    Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    GetLocalCorners(corners);
    for (auto& c : corners) c = TransformPoint(c);
}

// Tested in local space, so rotation and scale count. Edges are inclusive.
bool RectTransform::ContainsWorldPoint(Vector2 world) const {
    Vector3 local = InverseTransformPoint({world.x, world.y, position().z});
    Rect r = rect();
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

// Unlike Apply, this descends even where the size stayed the same, parents first because children
// read their parent's size.
void RectTransform::ForceUpdateRectTransforms() {
    Apply();
    for (auto& child : Children())
        if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) rt->ForceUpdateRectTransforms();
}

}  // namespace engine
