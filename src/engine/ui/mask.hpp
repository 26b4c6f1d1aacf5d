#pragma once
// A mask drawn by a graphic: the maskable graphics below its object draw
// only where the mask's graphic (usually an Image with a sprite) has alpha,
// scaled by that alpha, as a stencil would. The graphic itself is drawn
// unless showMaskGraphic is off; it is the shape either way. Pointer hits
// below it are kept to its rectangle. Without an active graphic on its
// object the mask hides nothing.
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
    // Whether it masks now: enabled on an active object with a graphic.
    bool MaskEnabled() const;
    // How many masks are enabled on active objects (none: nothing is looked up).
    static int ActiveCount();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool show_mask_graphic_ = true;
};

}  // namespace engine
