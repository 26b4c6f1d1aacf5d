#pragma once
// One vertex of a 2D user-interface mesh: position, colour, first texture
// coordinates, and the further attributes mesh effects carry along unchanged.
#include "engine/math.hpp"

namespace engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;

    // The vertex every builder starts from: white, at the origin.
    static UIVertex simpleVert() { return UIVertex{}; }
    bool operator==(const UIVertex&) const = default;
};

// A float colour as vertex channels: each clamped to 0..1, times 255, rounded
// to the nearest integer with halves going to the even neighbour.
Color32 ToVertexColor(Color c);
// A vertex colour as a float colour (each channel / 255).
inline Color FromVertexColor(Color32 k) { return {k.r / 255.f, k.g / 255.f, k.b / 255.f, k.a / 255.f}; }

}  // namespace engine
