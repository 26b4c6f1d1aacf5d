#pragma once
// A rectangular clip for a part of the user interface, as a scroll view's
// viewport needs: the maskable graphics on its object and below it draw, and
// take pointer hits, only inside its rectangle. Nested masks clip to the
// overlap of their rectangles. A rotated mask clips to the axis-aligned
// bounds of its corners.
#include <optional>
#include <unordered_map>

#include "engine/math.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class GameObject;
class Graphic;
class RectTransform;

// The axis-aligned bounds of a rectangle's world corners; empty for null.
Rect WorldBounds(const RectTransform* rt);

class RectMask2D : public Cloneable<RectMask2D, UIBehaviour> {
public:
    RectMask2D() = default;
    RectMask2D(const RectMask2D& other) = default;
    const char* TypeName() const override { return "RectMask2D"; }

    // The clipping rectangle in world space (screen pixels, y up, for an
    // overlay canvas); empty without a RectTransform.
    Rect worldRect() const;
    // How many masks are enabled on active objects: with none, nothing is
    // looked up for the graphics of a frame.
    static int ActiveCount();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The clips of the graphics of one frame or one pointer test. Objects are
// looked up once each: a clip is the one of the object's parent, narrowed by
// the object's own active mask (a RectMask2D, or a graphic Mask's rectangle).
class ClipResolver {
public:
    // The clip of graphics on `go`, or nullopt when no mask is above them.
    std::optional<Rect> ClipOf(const GameObject* go);
    // Whether `g` is clipped (it is maskable and a mask is above it), and to what.
    std::optional<Rect> ClipOf(const Graphic& g);

    // Whether any mask of either kind is enabled.
    static bool AnyMask();

private:
    std::unordered_map<const GameObject*, std::optional<Rect>> clips_;
};

}  // namespace engine
