#pragma once
// View animations. An animation is an action that takes the view, a start
// callback and an end callback: it calls the start callback when the view
// should become visible (an enter animation first puts the view in its
// starting pose, then asks to be shown) and the end callback once it has
// finished. A view without an animation changes at once.
#include <functional>

#include "engine/component.hpp"

namespace framework {

class UIView;
class UIAnimation;

using ViewAnimationAction =
    std::function<void(UIView& view, std::function<void()> onStart, std::function<void()> onEnd)>;
// The form a scripted animation component plays: the component itself first.
using ScriptedAnimationAction = std::function<void(UIAnimation& animation, UIView& view, std::function<void()> onStart,
                                                   std::function<void()> onEnd)>;

enum class AnimationType : int { EnterAnimation = 0, ExitAnimation = 1 };

// An animation component on a view's object; the view plays the first one of
// the wanted type when no action has been set on the view itself. It plays
// its action, or (without one) starts and ends at once.
class UIAnimation : public engine::Cloneable<UIAnimation, engine::Behaviour> {
public:
    const char* TypeName() const override { return "UIAnimation"; }

    AnimationType Type() const { return type_; }
    void SetType(AnimationType type) { type_ = type; }
    const ScriptedAnimationAction& Action() const { return action_; }
    void SetAction(ScriptedAnimationAction action) { action_ = std::move(action); }

    virtual void Play(UIView& view, std::function<void()> onStart, std::function<void()> onEnd) {
        if (action_) {
            action_(*this, view, std::move(onStart), std::move(onEnd));
            return;
        }
        if (onStart) onStart();
        if (onEnd) onEnd();
    }

private:
    AnimationType type_ = AnimationType::EnterAnimation;
    ScriptedAnimationAction action_;
};

}  // namespace framework
