/*
 * Maps a view's state onto its game object: visibility is the object's own active flag, and a view
 * without an object counts as hidden. Animations are looked up when asked for, so a UIAnimation
 * added later is still found. A new data context is stored before anyone is told, so callbacks
 * that read DataContext see it.
 */
#include "framework/views/ui_view.hpp"

#include "engine/game_object.hpp"

namespace framework {

UIView::UIView(const UIView& other)
    : engine::UIBehaviour(other), enter_animation_(other.enter_animation_), exit_animation_(other.exit_animation_) {}

std::shared_ptr<engine::Component> UIView::Clone() const {
    auto c = std::make_shared<UIView>(*this);
    engine::BindStaticType<UIView>(*c);
    return c;
}

bool UIView::Visibility() const {
    auto* go = gameObject();
    return go && go->activeSelf();
}

void UIView::SetVisibility(bool visible) {
    if (auto* go = gameObject(); go && go->activeSelf() != visible) go->SetActive(visible);
}

ViewAnimationAction UIView::Animation(AnimationType type) const {
    const auto& own = type == AnimationType::EnterAnimation ? enter_animation_ : exit_animation_;
    if (own) return own;
    auto* go = gameObject();
    if (!go) return {};
    for (auto* a : go->GetComponents<UIAnimation>()) {
        if (a->Type() != type) continue;
        // The returned action may outlive the component, so it holds a weak reference and checks
        // it when run.
        std::weak_ptr<UIAnimation> weak = std::static_pointer_cast<UIAnimation>(a->shared_from_this());
        return [weak](UIView& view, std::function<void()> onStart, std::function<void()> onEnd) {
            // A destroyed animation component no longer animates: the change
            // then happens at once.
            if (auto anim = engine::Alive(weak)) {
                anim->Play(view, std::move(onStart), std::move(onEnd));
                return;
            }
            // Both callbacks still run, in order, so a caller waiting for onEnd can carry on.
            if (onStart) onStart();
            if (onEnd) onEnd();
        };
    }
    return {};
}

void UIView::SetDataContext(ObjectRef dataContext) {
    if (dataContext == data_context_) return;
    data_context_ = std::move(dataContext);
    // Holds the view through the notifications, since a handler may drop its last owner; lock()
    // gives null instead of throwing when no shared_ptr owns the view.
    auto keep = weak_from_this().lock();
    OnDataContextChanged();
    data_context_changed_.Raise(*this);
    if (auto* go = gameObject())
        for (auto* c : go->GetComponentsInChildren<engine::Component>(true))
            if (auto* follower = dynamic_cast<IDataContextFollower*>(c)) follower->OnViewDataContextChanged(*this);
}

}  // namespace framework
