#pragma once
// A mesh as separate attribute arrays (positions, colours, first texture
// coordinates, triangles), the form scripts edit element by element; the
// vertex builder fills one and can start from one.
#include <memory>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class VertexHelper;

struct Mesh : std::enable_shared_from_this<Mesh> {
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<Vector2> uv;
    std::vector<int> triangles;  // index triples into the vertices

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    void Clear() {
        vertices.clear();
        colors.clear();
        uv.clear();
        triangles.clear();
    }
};

}  // namespace engine
