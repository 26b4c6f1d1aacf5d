#pragma once
// The mesh builder graphics fill and mesh modifiers edit: vertices, four per
// quad, and triangles as index triples. Read as a triangle stream it yields
// the vertices of every triangle in order: six per quad (0, 1, 2, 2, 3, 0).
#include <vector>

#include "engine/ui/mesh.hpp"
#include "engine/ui/ui_vertex.hpp"

namespace engine {

// The built mesh a graphic keeps for drawing.
struct UIMesh {
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

class VertexHelper {
public:
    VertexHelper() = default;
    // Starts from a built mesh (its vertices and triangles).
    explicit VertexHelper(const UIMesh& mesh) : vertices_(mesh.vertices), indices_(mesh.indices) {}
    // Starts from a mesh of attribute arrays; missing colours are white and
    // missing texture coordinates zero. Throws ArgumentException for
    // triangles that name no vertex or do not come in threes.
    explicit VertexHelper(const Mesh& mesh);

    void Clear();
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    // Throws ArgumentOutOfRangeException for an index that names no vertex.
    void AddTriangle(int idx0, int idx1, int idx2);
    // Four vertices and the triangles (0, 1, 2) and (2, 3, 0).
    void AddUIVertexQuad(const UIVertex (&quad)[4]);

    // Vertex i of the builder (four per quad). Out of range throws
    // ArgumentOutOfRangeException.
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    void SetUIVertex(const UIVertex& vertex, int i);

    // The triangle stream: the vertices of every triangle, in order.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;
    // Replaces the mesh with one triangle per three stream vertices.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream);
    // Replaces the mesh with a stream read as quads of six (0, 1, 2, 2, 3, 0),
    // sharing vertices again.
    void AddUIVertexStreamAsQuads(const std::vector<UIVertex>& stream);

    void FillMesh(UIMesh& mesh) const;
    // Replaces the mesh's arrays with the builder's vertices and triangles.
    void FillMesh(Mesh& mesh) const;
    // Room for this many vertices and indices, so a mesh built again at
    // about its old size grows its buffers once.
    void Reserve(size_t vertexCount, size_t indexCount) {
        vertices_.reserve(vertexCount);
        indices_.reserve(indexCount);
    }
    // Hands the built mesh over without copying it; the builder is left empty.
    void MoveInto(UIMesh& mesh) {
        mesh.vertices = std::move(vertices_);
        mesh.indices = std::move(indices_);
        Clear();
    }

    const std::vector<UIVertex>& Vertices() const { return vertices_; }
    const std::vector<int>& Indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
