#pragma once
// References from one component to another (a control's label, rectangle or
// template): held weakly, so a destroyed target reads as none.
#include <memory>

#include "engine/component.hpp"

namespace engine {

inline std::weak_ptr<Component> HoldRef(Component* c) {
    return c ? std::static_pointer_cast<Component>(c->shared_from_this()) : nullptr;
}

// The referenced component as T (the type it was stored as), or null.
template <class T>
T* HeldRef(const std::weak_ptr<Component>& w) {
    auto c = Alive(w);
    return c ? static_cast<T*>(c.get()) : nullptr;
}

}  // namespace engine
