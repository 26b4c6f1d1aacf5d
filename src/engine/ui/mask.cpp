/*
 * Counts the enabled masks and tests pointer hits against the alpha of the mask's graphic.
 * Enabling, disabling or toggling the graphic's visibility dirties its vertices so that it is
 * rebuilt.
 */
#include "engine/ui/mask.hpp"

#include "engine/game_object.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

namespace {
int g_active = 0;  // main thread only, as every component
}  // namespace

int Mask::ActiveCount() { return g_active; }

void Mask::OnEnable() {
    ++g_active;
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Mask::OnDisable() {
    --g_active;
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Mask::SetShowMaskGraphic(bool v) {
    if (v == show_mask_graphic_) return;
    show_mask_graphic_ = v;
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

Graphic* Mask::graphic() const {
    GameObject* go = gameObject();
    Graphic* g = go ? go->GetComponent<Graphic>() : nullptr;
    // A disabled graphic counts as none, so MaskEnabled turns false and PassesHit lets the pointer
    // through.
    return g && g->isActiveAndEnabled() ? g : nullptr;
}

bool Mask::PassesHit(Vector2 screenPoint) const {
    if (alpha_hit_threshold_ <= 0) return true;
    const Graphic* g = graphic();
    if (!g) return true;
    const float alpha = g->AlphaAt(screenPoint);
    // The threshold is inclusive: at 0.5, an alpha of 0.5 passes and 0.49 does not.
    return alpha > 0 && alpha >= alpha_hit_threshold_;
}

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

}  // namespace engine
