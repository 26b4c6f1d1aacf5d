#pragma once
// Components live on game objects; behaviours add the lifecycle moments.
#include <memory>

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
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}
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
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;
    bool started_ = false;
    bool start_queued_ = false;
    bool destroy_called_ = false;
    long update_slot_ = -1;
};

// Copy support for a component type: `class Image : public Cloneable<Image, Behaviour>`.
template <class Derived, class Base>
class Cloneable : public Base {
public:
    using Base::Base;
    std::shared_ptr<Component> Clone() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace engine
