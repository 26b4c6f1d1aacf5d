#pragma once
// The textured quads the UI frame benchmarks hand to the rasteriser.
#include <cstdint>
#include <vector>

#include "engine/render/rasterizer.hpp"

namespace ferlow_bench {

// Appends one quad (two triangles) over x..x+w, y..y+h with the given UVs,
// v0 at the bottom edge (y + h).
inline void AddQuad(std::vector<engine::raster::Vertex>& v, std::vector<int>& idx, float x, float y, float w, float h,
                    float u0, float v0, float u1, float v1) {
    int b = static_cast<int>(v.size());
    auto mk = [](float px, float py, float u, float vv) {
        engine::raster::Vertex k;
        k.x = px, k.y = py, k.u = u, k.v = vv;
        return k;
    };
    v.push_back(mk(x, y + h, u0, v0));
    v.push_back(mk(x, y, u0, v1));
    v.push_back(mk(x + w, y, u1, v1));
    v.push_back(mk(x + w, y + h, u1, v0));
    idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 3, b});
}

// A side x side straight-RGBA texture with a colour ramp and every fifth
// texel half transparent, so blending is exercised.
inline std::vector<uint8_t> PatternTexture(int side) {
    std::vector<uint8_t> texture(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    for (size_t i = 0; i < texture.size(); i += 4) {
        texture[i] = static_cast<uint8_t>(i), texture[i + 1] = 128, texture[i + 2] = 200;
        texture[i + 3] = (i / 4) % 5 == 0 ? 128 : 255;
    }
    return texture;
}

}  // namespace ferlow_bench
