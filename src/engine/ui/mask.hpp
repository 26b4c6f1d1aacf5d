#pragma once
// A mask drawn by a graphic: the maskable graphics below its object draw
// only where the mask's graphic (usually an Image with a sprite) has alpha,
// scaled by that alpha, as a stencil would. The graphic itself is drawn
// unless showMaskGraphic is off; it is the shape either way. Pointer hits
// below it are kept to its rectangle, and to where the mask's graphic is
// drawn with an alpha of at least alphaHitThreshold (so a round mask does
// not take clicks in its transparent corners). Without an active graphic on
// its object the mask hides nothing.
#include "engine/math.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class Graphic;

class Mask : public Cloneable<Mask, UIBehaviour> {
public:
    Mask() = default;
    Mask(const Mask& other) = default;
    const char* TypeName() const override { return "Mask"; }

    bool showMaskGraphic() const { return show_mask_graphic_; }
    void SetShowMaskGraphic(bool v);
    // The active graphic on the mask's object, or null.
    Graphic* graphic() const;
    // 0..1 (clamped; NaN: 0): the mask's alpha below which the graphics it
    // masks take no pointer hits. 0 keeps hits to the rectangle alone.
    float alphaHitThreshold() const { return alpha_hit_threshold_; }
    void SetAlphaHitThreshold(float v) { alpha_hit_threshold_ = !(v > 0) ? 0 : (v > 1 ? 1 : v); }
    // Whether a pointer at a screen point may hit what the mask masks there.
    bool PassesHit(Vector2 screenPoint) const;
    // Whether it masks now: enabled on an active object with a graphic.
    bool MaskEnabled() const;
    // How many masks are enabled on active objects (none: nothing is looked up).
    static int ActiveCount();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool show_mask_graphic_ = true;
    float alpha_hit_threshold_ = 0.5f;
};

}  // namespace engine
