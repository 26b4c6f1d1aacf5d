/*
 * Components join an event just by inheriting its interface; nothing is registered, since dispatch
 * goes through an object's components and picks out handlers with dynamic_cast. Lookup and
 * dispatch share one test of what is live, so GetEventHandler names an object that Execute would
 * call at that moment. The event system uses the lookup alone when it must know a target without
 * calling it.
 */
#pragma once
// Event handler interfaces that components implement, and the dispatch that
// finds them: Execute calls every live handler on one object; ExecuteHierarchy
// calls the first object, from the given one upward, that has one.
#include <memory>
#include <vector>

#include "engine/game_object.hpp"
#include "engine/ui/pointer_event_data.hpp"

namespace engine {

// Inherited virtually below, so a component with several handler interfaces holds one
// IEventSystemHandler and converts to it without ambiguity.
class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& eventData) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& eventData) = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& eventData) = 0;
};
class IMoveHandler : public virtual IEventSystemHandler {
public:
    virtual void OnMove(AxisEventData& eventData) = 0;
};
class ISubmitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSubmit(BaseEventData& eventData) = 0;
};

namespace ExecuteEvents {

namespace detail {
// A component that is not a Behaviour has no enabled state to test and counts as live until
// destroyed.
inline bool Live(Component* c) {
    if (c->IsDestroyed()) return false;
    auto* b = dynamic_cast<Behaviour*>(c);
    return !b || b->isActiveAndEnabled();
}
}  // namespace detail

template <class Handler>
bool CanHandle(GameObject* go) {
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return false;
    for (auto& c : go->Components())
        if (dynamic_cast<Handler*>(c.get()) && detail::Live(c.get())) return true;
    return false;
}

// Calls f(handler) on every live Handler of `go`; true if there was one.
template <class Handler, class F>
bool Execute(GameObject* go, F&& f) {
    // Null is accepted, so callers can pass on a lookup that found nothing.
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return false;
    auto keep = go->SharedFromThis();
    // Handlers are copied out as shared pointers before the first call, because a handler may add
    // or remove components and so upset a loop over Components() itself.
    std::vector<std::shared_ptr<Component>> found;
    for (auto& c : go->Components())
        if (dynamic_cast<Handler*>(c.get()) && detail::Live(c.get())) found.push_back(c);
    // Tested again because an earlier handler may have disabled or destroyed this one; it is then
    // skipped, though the result stays true.
    for (auto& c : found)
        if (detail::Live(c.get())) f(*dynamic_cast<Handler*>(c.get()));
    return !found.empty();
}

// The object at or above `go` that handles Handler, or null.
template <class Handler>
GameObject* GetEventHandler(GameObject* go) {
    // With an icon under a button where only the button handles clicks, CanHandle fails on the
    // icon and the loop returns the button. An inactive object is passed over in the same way.
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (CanHandle<Handler>(t->gameObject())) return t->gameObject();
    return nullptr;
}

template <class Handler, class F>
GameObject* ExecuteHierarchy(GameObject* go, F&& f) {
    GameObject* target = GetEventHandler<Handler>(go);
    // The event stops at this target and goes no further up, even if its handler does nothing with
    // it.
    if (target) Execute<Handler>(target, f);
    return target;
}

}  // namespace ExecuteEvents

}  // namespace engine
