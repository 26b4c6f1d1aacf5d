/*
 * Passes the ray and the caller's hit record straight to the engine's physics query and returns
 * its flag.
 */
#include "storage/raycast_util.hpp"

namespace Script::Utility {

bool RaycastUtil::Raycast(const engine::Ray& ray, engine::RaycastHit& hitInfo) {
    return engine::Physics::Raycast(ray, hitInfo);
}

}  // namespace Script::Utility
