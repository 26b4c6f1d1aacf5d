#pragma once
// Treats a part of the user interface as one: every graphic on this object
// and below it draws with its alpha multiplied by the group's alpha; with
// `interactable` off the selectables below it stop taking input and show
// their disabled colours; with `blocksRaycasts` off the graphics below it are
// not hit by the pointer (they let it through to what lies under them).
// Nested groups combine (alphas multiply, either flag off wins) up to and
// including a group whose `ignoreParentGroups` is on: the groups above that
// one have no say below it. Nothing of the graphics changes, so a fade costs
// no rebuild.
#include "engine/component.hpp"

namespace engine {

class GameObject;

// What the groups above an object decide for it.
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class CanvasGroup : public Cloneable<CanvasGroup, Behaviour> {
public:
    CanvasGroup() = default;
    CanvasGroup(const CanvasGroup& other) = default;
    const char* TypeName() const override { return "CanvasGroup"; }

    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = !(a > 0) ? 0 : (a > 1 ? 1 : a); }  // NaN: 0
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    bool blocksRaycasts() const { return blocks_raycasts_; }
    void SetBlocksRaycasts(bool v);
    bool ignoreParentGroups() const { return ignore_parent_groups_; }
    void SetIgnoreParentGroups(bool v);

    // How many groups are enabled on active objects: with none, nothing is
    // looked up.
    static int ActiveCount();
    // Counts every change that can alter a GroupState (a flag, a group
    // enabled or disabled); cached answers compare it.
    static unsigned long Changes();
    // The combined state of the enabled groups on `go` and above it.
    static GroupState StateOf(const GameObject* go);
    static float AlphaOf(const GameObject* go) { return StateOf(go).alpha; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // Tells the selectables that their groups changed.
    static void Changed();

    float alpha_ = 1;
    bool interactable_ = true;
    bool blocks_raycasts_ = true;
    bool ignore_parent_groups_ = false;
};

}  // namespace engine
