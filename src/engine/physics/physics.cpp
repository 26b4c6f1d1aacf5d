/*
 * Finds where a ray enters boxes and spheres. RaycastAll walks the loaded scenes, skips colliders
 * that are disabled or filtered out as triggers, asks each remaining one for its entry point and
 * sorts the hits; Raycast takes the first of them. Each collider normalises the ray itself, so
 * distances are world units whatever length the direction had. Boxes are tested in local space and
 * spheres in world space.
 */
#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"

namespace engine {

bool Physics::queriesHitTriggers = true;

Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

namespace {
// Rays as given: Ray normalises its direction, but a ray built field by field may not be.
bool Normalise(const Ray& in, Ray& out) {
    float len = in.direction.Magnitude();
    // Written as !(len > 0) so that a NaN length is refused along with zero.
    if (!(len > 0) || !std::isfinite(len)) return false;
    out.origin = in.origin;
    out.direction = in.direction / len;
    return true;
}
}  // namespace

// Cuts the ray against the box's three pairs of parallel faces, keeping the latest entry (tmin)
// and the earliest exit (tmax). The ray hits if the entry does not come after the exit.
std::optional<RaycastHit> BoxCollider::Raycast(const Ray& worldRay, float maxDistance) const {
    Ray ray;
    if (!Normalise(worldRay, ray)) return std::nullopt;
    const Transform* t = transform();
    // Into local space, where the box is axis-aligned.
    Vector3 o = t->InverseTransformPoint(ray.origin);
    // The difference of two transformed points carries the scale, so `d` need not have length 1:
    // on an object scaled by 2 its length is 0.5. It is left so, and the distance is measured
    // again in world space below.
    Vector3 d = t->InverseTransformPoint(ray.origin + ray.direction) - o;
    Vector3 lo = center - size * 0.5f, hi = center + size * 0.5f;
    float tmin = 0, tmax = INFINITY;
    int axis_hit = -1;
    float sign = 0;
    const float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z}, lc[3] = {lo.x, lo.y, lo.z}, hc[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // Parallel to this pair of faces: the ray is between them for its whole length or never,
        // and a division would blow up.
        if (std::fabs(dc[a]) < 1e-12f) {
            if (oc[a] < lc[a] || oc[a] > hc[a]) return std::nullopt;
            continue;
        }
        // For a unit box at the origin and a ray from x = -3 along +x, t1 is 2.5 and t2 is 3.5, so
        // the entry is at 2.5 with normal -x. Coming from x = 3 along -x the two are swapped, and
        // the sign turns to +1.
        float t1 = (lc[a] - oc[a]) / dc[a], t2 = (hc[a] - oc[a]) / dc[a];
        float s = -1;
        if (t1 > t2) std::swap(t1, t2), s = 1;
        if (t1 > tmin) tmin = t1, axis_hit = a, sign = s;
        tmax = std::fmin(tmax, t2);
        // Also rejects a box behind the origin, whose exit is negative while tmin never drops
        // below 0.
        if (tmin > tmax) return std::nullopt;
    }
    // A ray starting inside does not hit the box from within.
    if (axis_hit < 0) return std::nullopt;
    Vector3 local_point = o + d * tmin;
    Vector3 point = t->TransformPoint(local_point);
    float distance = Vector3::Distance(point, ray.origin);
    if (distance > maxDistance) return std::nullopt;
    Vector3 n_local{axis_hit == 0 ? sign : 0.f, axis_hit == 1 ? sign : 0.f, axis_hit == 2 ? sign : 0.f};
    // Normals follow rotation and the inverse of scale.
    Vector3 s = t->lossyScale();
    // A flattened axis has scale 0; it contributes nothing to the normal instead of an infinity.
    auto inv = [](float v) { return v != 0 ? 1.f / v : 0.f; };
    Vector3 normal = (t->rotation() * Vector3::Scale(n_local, {inv(s.x), inv(s.y), inv(s.z)})).Normalized();
    RaycastHit hit;
    hit.collider = const_cast<BoxCollider*>(this);
    hit.point = point;
    hit.normal = normal;
    hit.distance = distance;
    return hit;
}

// Solves dist² + 2b·dist + cc = 0 for the nearer root. With the centre 5 ahead and a world radius
// of 1, b is -5, cc is 24 and disc is 1, so the ray enters at distance 4.
std::optional<RaycastHit> SphereCollider::Raycast(const Ray& worldRay, float maxDistance) const {
    Ray ray;
    if (!Normalise(worldRay, ray)) return std::nullopt;
    const Transform* t = transform();
    Vector3 c = t->TransformPoint(center);
    Vector3 s = t->lossyScale();
    // The sphere stays round under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5.
    float r = radius * std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z)));
    Vector3 oc = ray.origin - c;
    float b = Vector3::Dot(oc, ray.direction);
    float cc = Vector3::Dot(oc, oc) - r * r;
    if (cc <= 0) return std::nullopt;  // starts inside
    float disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    float dist = -b - std::sqrt(disc);
    // The origin is outside, so both roots share a sign; a negative one means the sphere lies
    // behind.
    if (dist < 0 || dist > maxDistance) return std::nullopt;
    RaycastHit hit;
    hit.collider = const_cast<SphereCollider*>(this);
    hit.point = ray.GetPoint(dist);
    hit.normal = (hit.point - c).Normalized();
    hit.distance = dist;
    return hit;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int, QueryTriggerInteraction query) {
    std::vector<RaycastHit> hits;
    Engine* eng = Engine::Current();
    if (!eng) return hits;
    // Ignore leaves this false whatever the global setting says.
    bool triggers = query == QueryTriggerInteraction::Collide ||
                    (query == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    for (auto& scene : eng->Scenes())
        for (auto& root : scene->Roots())
            for (Collider* c : root->GetComponentsInChildren<Collider>()) {
                if (!c->isActiveAndEnabled() || (c->isTrigger && !triggers)) continue;
                if (auto h = c->Raycast(ray, maxDistance)) hits.push_back(*h);
            }
    // Stable, so hits at equal distance keep the order of scenes and hierarchy.
    std::stable_sort(hits.begin(), hits.end(), [](auto& a, auto& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction query) {
    auto hits = RaycastAll(ray, maxDistance, layerMask, query);
    hit = hits.empty() ? RaycastHit{} : hits.front();
    return !hits.empty();
}

}  // namespace engine
