#pragma once
// Ray tests against the colliders of the current engine's loaded scenes.
#include <limits>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Collider;
class Transform;

// The record of one hit; an empty record (no collider) for a miss.
struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Transform* transform() const;
};

enum class QueryTriggerInteraction : int { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Physics {
public:
    static constexpr int DefaultRaycastLayers = -5;
    // Whether triggers are hit when a query says UseGlobal (default true).
    static bool queriesHitTriggers;

    // The nearest hit of active, enabled colliders; `hit` is cleared on a miss.
    // A zero direction hits nothing.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    // Every hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
};

}  // namespace engine
