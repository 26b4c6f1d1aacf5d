#pragma once
// The transform of user-interface objects: a rectangle placed relative to the
// parent's rectangle by two anchors (fractions of the parent's size), a pivot
// (fraction of its own size), the pivot's offset from the anchors and the
// size beyond the anchors' span. Screen-space canvases use pixels, y up.
#include "engine/component.hpp"
#include "engine/transform.hpp"

namespace engine {

class RectTransform : public Cloneable<RectTransform, Transform> {
public:
    enum class Axis : int { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;
    RectTransform(const RectTransform& other);
    const char* TypeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return anchor_min_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchor_max_; }
    void SetAnchorMax(Vector2 v);
    Vector2 anchoredPosition() const { return anchored_position_; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return size_delta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    // The lower-left and upper-right corners' offsets from their anchors.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space: its origin is the pivot.
    Rect rect() const;
    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Corners lower-left, upper-left, upper-right, lower-right.
    void GetLocalCorners(Vector3 (&corners)[4]) const;
    void GetWorldCorners(Vector3 (&corners)[4]) const;
    // Whether a world-space point (z ignored) lies inside the rectangle.
    bool ContainsWorldPoint(Vector2 world) const;
    // Lays this rectangle and its children out again from the parent.
    void ForceUpdateRectTransforms();

protected:
    void Changed() override;
    void TakeOver(Transform& old, bool takePlacement) override;

private:
    Vector2 ComputeSize() const;
    Vector2 AnchorReference() const;
    // Recomputes size and local position; tells dimension changes onward.
    void Apply();
    void NotifyDimensionsChanged();

    Vector2 anchor_min_{0.5f, 0.5f};
    Vector2 anchor_max_{0.5f, 0.5f};
    Vector2 anchored_position_;
    Vector2 size_delta_{100, 100};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 size_{100, 100};
    const Transform* laid_out_under_ = nullptr;
    bool applying_ = false;
};

}  // namespace engine
