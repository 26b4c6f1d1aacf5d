/*
 * Holds the longer operations of the math value types: normalizing, text output, colour
 * conversion, rotations and box tests. Rotations build on each other, with Euler composing three
 * AngleAxis results through the quaternion product.
 */
#include "engine/math.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace engine {

Vector2 Vector2::Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector2{};
}
Vector3 Vector3::Normalized() const {
    float m = Magnitude();
    return m > 1e-5f ? *this / m : Vector3{};
}

std::string Vector2::ToString() const { return fmt::format("({:.2f}, {:.2f})", x, y); }
std::string Vector3::ToString() const { return fmt::format("({:.2f}, {:.2f}, {:.2f})", x, y, z); }
std::string Vector4::ToString() const { return fmt::format("({:.2f}, {:.2f}, {:.2f}, {:.2f})", x, y, z, w); }
std::string Color::ToString() const { return fmt::format("RGBA({:.3f}, {:.3f}, {:.3f}, {:.3f})", r, g, b, a); }
std::string Quaternion::ToString() const { return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", x, y, z, w); }
std::string Rect::ToString() const {
    return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", x, y, width, height);
}

Color32 Color32::FromColor(Color c) {
    // Clamping first keeps the cast within a byte, and rounding picks the nearest step: 0.5 gives
    // 127.5 and becomes 128, while 2.0 becomes 255.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(mathf::Clamp01(v) * 255.f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

Color32 Color32::Lerp(Color32 x, Color32 y, float t) {
    t = mathf::Clamp01(t);
    // The bytes widen to int before subtracting, so fading downwards works: 200 to 100 at 0.25
    // gives 175. The cast drops any fraction.
    auto l = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + (b - a) * t); };
    return {l(x.r, y.r), l(x.g, y.g), l(x.b, y.b), l(x.a, y.a)};
}

Quaternion Quaternion::operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Rotates through two cross products instead of building a matrix, and expects a unit quaternion.
// For 90 degrees about up, forward (0,0,1) gives t = (1.414,0,0), and the sum is (1,0,0), which is
// right.
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.Normalized();
    float h = degrees * mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
    // In a product the right-hand rotation acts on the vector first, so reordering these factors
    // changes the result.
    return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler(): rotation order z, x, y.
    float sinx = 2.f * (w * x - y * z);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    sinx = mathf::Clamp(sinx, -1.f, 1.f);
    float ax = std::asin(sinx);
    float ay = std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y));
    float az = std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z));
    // fmod keeps the sign, so negative angles get a full turn added: -90 becomes 270.
    auto wrap = [](float d) { d = std::fmod(d, 360.f); return d < 0 ? d + 360.f : d; };
    return {wrap(ax * mathf::Rad2Deg), wrap(ay * mathf::Rad2Deg), wrap(az * mathf::Rad2Deg)};
}

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 p) {
    // Both corners are read before center or extents change, since each corner depends on both
    // fields.
    Vector3 lo = Vector3::Min(min(), p), hi = Vector3::Max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    float tmin = -INFINITY, tmax = INFINITY;
    const float o[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float d[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    Vector3 lo3 = min(), hi3 = max();
    const float lo[3] = {lo3.x, lo3.y, lo3.z}, hi[3] = {hi3.x, hi3.y, hi3.z};
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, so it misses unless its origin
        // already lies between them; this also avoids dividing by nearly zero.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        // The ray is inside the box only where all the slab intervals overlap. From (0,0,-5) along
        // +z into a box spanning -1 to 1, the z slab gives 4 to 6, so distance is 4.
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    // The whole overlap lies behind the origin; distance is left unwritten, as on every miss.
    if (tmax < 0) return false;
    distance = tmin > 0 ? tmin : 0;
    return true;
}

}  // namespace engine
