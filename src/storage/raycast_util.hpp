#pragma once
// A 3D physics ray test for scripts, handing the hit record back beside the flag.
#include "engine/math.hpp"
#include "engine/physics/physics.hpp"

namespace Script::Utility {

class RaycastUtil {
public:
    RaycastUtil() = default;
    // Whether the ray hits a collider (no distance limit, default layers and
    // trigger treatment); the nearest hit in hitInfo, an empty record on a miss.
    static bool Raycast(const engine::Ray& ray, engine::RaycastHit& hitInfo);
};

}  // namespace Script::Utility
