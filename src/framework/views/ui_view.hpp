#pragma once
// The base of every view: a user-interface component (normally on an object
// with a RectTransform) with a visibility, enter and exit animations and a
// data context. Setting the data context is the framework's binding: the view
// is told through OnDataContextChanged, then every subscriber is called, then
// the followers (bindings) below it.
#include <functional>
#include <memory>

#include "engine/ui/ui_behaviour.hpp"
#include "framework/views/event_source.hpp"
#include "framework/views/object_ref.hpp"
#include "framework/views/view_animation.hpp"

namespace framework {

class UIView;

// A component that follows the data context of its view: the nearest UIView
// at or above its object. A view tells every follower of its object's tree
// (inactive ones too) after its own subscribers; a follower ignores the views
// that are not its nearest.
class IDataContextFollower {
public:
    virtual ~IDataContextFollower() = default;
    virtual void OnViewDataContextChanged(UIView& view) = 0;
};

class UIView : public engine::UIBehaviour {
public:
    using DataContextChangedHandler = std::function<void(UIView& view)>;

    UIView() = default;
    // A copy (a clone of a template) keeps the animations but starts without
    // a data context and without subscribers.
    UIView(const UIView& other);
    const char* TypeName() const override { return "UIView"; }
    std::shared_ptr<engine::Component> Clone() const override;

    engine::GameObject* Owner() const { return gameObject(); }
    // Whether the view's object is active itself.
    bool Visibility() const;
    void SetVisibility(bool visible);

    // The animation played when the view is shown (enter) or hidden (exit):
    // the action set here, else the first UIAnimation of that type on the
    // view's object, else none.
    ViewAnimationAction EnterAnimation() const { return Animation(AnimationType::EnterAnimation); }
    ViewAnimationAction ExitAnimation() const { return Animation(AnimationType::ExitAnimation); }
    void SetEnterAnimation(ViewAnimationAction action) { enter_animation_ = std::move(action); }
    void SetExitAnimation(ViewAnimationAction action) { exit_animation_ = std::move(action); }

    const ObjectRef& DataContext() const { return data_context_; }
    // Nothing happens when the object is the one already set.
    void SetDataContext(ObjectRef dataContext);
    int AddDataContextChanged(DataContextChangedHandler handler) { return data_context_changed_.Add(std::move(handler)); }
    bool RemoveDataContextChanged(int token) { return data_context_changed_.Remove(token); }

protected:
    virtual void OnDataContextChanged() {}
    // Keeps this view alive while its own code runs callbacks that may
    // destroy it.
    std::shared_ptr<UIView> Self() { return std::static_pointer_cast<UIView>(shared_from_this()); }

private:
    ViewAnimationAction Animation(AnimationType type) const;
    ViewAnimationAction enter_animation_;
    ViewAnimationAction exit_animation_;
    ObjectRef data_context_;
    EventSource<UIView&> data_context_changed_;
};

}  // namespace framework
