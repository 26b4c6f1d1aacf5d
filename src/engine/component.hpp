#pragma once
// Components live on game objects; behaviours add the lifecycle moments.
#include <memory>
#include <type_traits>

#include "engine/object.hpp"

namespace engine {

class GameObject;
class Transform;
class ReferenceMap;

class Component : public Object {
public:
    Component() = default;
    // Copies are unattached until added to a game object.
    Component(const Component& other) : Object(other) {}
    const char* TypeName() const override { return "Component"; }

    GameObject* gameObject() const { return game_object_; }
    Transform* transform() const;
    // The same component kind on this component's game object.
    template <class T>
    T* GetComponent() const;

    // A copy of this component for Instantiate; components that cannot be
    // copied return null and are left out of the clone.
    virtual std::shared_ptr<Component> Clone() const { return nullptr; }
    // After a clone: point references into the original tree at the copies.
    virtual void RemapReferences(const ReferenceMap&) {}
    // Whether a component of this kind may be added a second time.
    virtual bool AllowMultiple() const { return true; }

private:
    friend class GameObject;
    GameObject* game_object_ = nullptr;
};

// Components with the lifecycle moments, called by the engine in frame order.
class Behaviour : public Component {
public:
    // How the frame calls Update: a plain function pointer resolved from the
    // component's static type when it is made, so the frame loop need not
    // load each object's vtable (see BindStaticType). Null: no Update at all.
    using UpdateFn = void (*)(Behaviour*);
    static void VirtualUpdate(Behaviour* b) { b->Update(); }

    Behaviour() = default;
    // A copy has the same dynamic type (Cloneable), so the same Update entry.
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_), update_fn_(other.update_fn_) {}
    const char* TypeName() const override { return "Behaviour"; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in a loaded scene, and awake.
    bool isActiveAndEnabled() const { return live_; }
    bool HasStarted() const { return started_; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*focus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class Engine;
    friend class GameObject;
    template <class T>
    friend void BindStaticType(Component& c);
    bool enabled_ = true;
    UpdateFn update_fn_ = &VirtualUpdate;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool destroy_called_ = false;
    long update_slot_ = -1;
};

// Records what the exact type T of a freshly made component does on Update:
// nothing (T does not override it, so it is never listed) or a direct,
// non-virtual call of T::Update. Only for objects whose dynamic type is T.
template <class T>
void BindStaticType(Component& c) {
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        auto& b = static_cast<Behaviour&>(c);
        if constexpr (std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) {
            b.update_fn_ = nullptr;
        } else {
            b.update_fn_ = [](Behaviour* x) { static_cast<T*>(x)->T::Update(); };
        }
    }
}

// Makes a component of exactly type T with its Update entry bound.
template <class T, class... A>
std::shared_ptr<T> MakeComponent(A&&... args) {
    auto c = std::make_shared<T>(std::forward<A>(args)...);
    BindStaticType<T>(*c);
    return c;
}

// Copy support for a component type: `class Image : public Cloneable<Image, Behaviour>`.
template <class Derived, class Base>
class Cloneable : public Base {
public:
    using Base::Base;
    std::shared_ptr<Component> Clone() const override {
        auto c = std::make_shared<Derived>(static_cast<const Derived&>(*this));
        BindStaticType<Derived>(*c);
        return c;
    }
};

}  // namespace engine
