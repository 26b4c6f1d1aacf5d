#pragma once
// 3D colliders for ray tests: an axis-aligned box and a sphere in the
// object's local space, placed in the world by its transform.
#include <optional>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics/physics.hpp"

namespace engine {

struct RaycastHit;

class Collider : public Behaviour {
public:
    Collider() = default;
    Collider(const Collider& other) = default;
    const char* TypeName() const override { return "Collider"; }
    bool isTrigger = false;
    // The nearest entry of the ray within maxDistance (the direction need
    // not be normalised; distances are along the normalised direction).
    virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const = 0;
};

class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    const char* TypeName() const override { return "BoxCollider"; }
    Vector3 center;
    Vector3 size = Vector3::one();
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;
};

class SphereCollider : public Cloneable<SphereCollider, Collider> {
public:
    const char* TypeName() const override { return "SphereCollider"; }
    Vector3 center;
    float radius = 0.5f;
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;
};

}  // namespace engine
