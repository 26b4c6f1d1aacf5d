#pragma once
// Fades a part of the user interface as one: every graphic on this object and
// below it draws with its alpha multiplied by the group's alpha (nested groups
// multiply). Nothing else of the graphics changes, so a fade costs no rebuild.
#include "engine/component.hpp"

namespace engine {

class GameObject;

class CanvasGroup : public Cloneable<CanvasGroup, Behaviour> {
public:
    CanvasGroup() = default;
    CanvasGroup(const CanvasGroup& other) = default;
    const char* TypeName() const override { return "CanvasGroup"; }

    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = !(a > 0) ? 0 : (a > 1 ? 1 : a); }  // NaN: 0

    // How many groups are enabled on active objects: with none, the painter
    // looks nothing up.
    static int ActiveCount();
    // The product of the alphas of the enabled groups on `go` and above it.
    static float AlphaOf(const GameObject* go);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float alpha_ = 1;
};

}  // namespace engine
