/*
 * Builds UI geometry as one vertex array plus index triples that refer to it. Graphics append
 * vertices and triangles; modifiers can flatten the result into a plain triangle stream, edit that
 * and load it back as triangles or as quads. Indices added one triangle at a time are checked
 * against the vertices present at that moment, so vertices go in before the triangles that use
 * them.
 */
#include "engine/ui/vertex_helper.hpp"

#include <cmath>
#include <string>

#include "engine/exceptions.hpp"

namespace engine {

Color32 ToVertexColor(Color c) {
    // nearbyint rounds halves to even under the default rounding mode.
    auto q = [](float v) { return static_cast<uint8_t>(std::nearbyint(mathf::Clamp01(v) * 255.f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

namespace {
void CheckIndex(int i, size_t count) {
    if (i < 0 || static_cast<size_t>(i) >= count)
        throw ArgumentOutOfRangeException("Vertex index " + std::to_string(i) + " is out of range (" +
                                          std::to_string(count) + " vertices).");
}
}  // namespace

void VertexHelper::Clear() {
    vertices_.clear();
    indices_.clear();
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
    vertices_.push_back(v);
}

void VertexHelper::AddTriangle(int idx0, int idx1, int idx2) {
    // All three indices are checked before any is stored, so a throw leaves the index list as it
    // was, still in whole triples.
    for (int i : {idx0, idx1, idx2}) CheckIndex(i, vertices_.size());
    indices_.insert(indices_.end(), {idx0, idx1, idx2});
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the corners are appended: with 8 vertices present the quad gets 8 to 11 and the
    // indices 8, 9, 10, 10, 11, 8.
    int start = currentVertCount();
    for (const auto& v : quad) vertices_.push_back(v);
    indices_.insert(indices_.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    CheckIndex(i, vertices_.size());
    vertex = vertices_[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    CheckIndex(i, vertices_.size());
    vertices_[static_cast<size_t>(i)] = vertex;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    for (int i : indices_) stream.push_back(vertices_[static_cast<size_t>(i)]);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    Clear();
    // Leftover vertices that make no full triangle are dropped: a stream of 8 keeps 6.
    size_t whole = stream.size() - stream.size() % 3;
    vertices_.assign(stream.begin(), stream.begin() + static_cast<long>(whole));
    indices_.resize(whole);
    for (size_t i = 0; i < whole; ++i) indices_[i] = static_cast<int>(i);
}

void VertexHelper::AddUIVertexStreamAsQuads(const std::vector<UIVertex>& stream) {
    Clear();
    for (size_t q = 0; q + 6 <= stream.size(); q += 6) {
        // Positions 3 and 5 repeat corners 2 and 0, so the fourth corner is at 4. Edits made only
        // to the repeats are not carried over, and a tail shorter than six is ignored.
        UIVertex quad[4] = {stream[q], stream[q + 1], stream[q + 2], stream[q + 4]};
        AddUIVertexQuad(quad);
    }
}

void VertexHelper::FillMesh(UIMesh& mesh) const {
    mesh.vertices = vertices_;
    mesh.indices = indices_;
}

VertexHelper::VertexHelper(const Mesh& mesh) {
    const size_t n = mesh.vertices.size();
    if (mesh.triangles.size() % 3 != 0)
        throw ArgumentException("the triangles of a mesh come in threes (" + std::to_string(mesh.triangles.size()) + " indices)");
    for (int i : mesh.triangles)
        if (i < 0 || static_cast<size_t>(i) >= n)
            throw ArgumentException("a triangle names vertex " + std::to_string(i) + " of " + std::to_string(n));
    vertices_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        UIVertex& v = vertices_[i];
        v.position = mesh.vertices[i];
        // Colour and texture arrays may be shorter than the positions; vertices past their end
        // keep the defaults of UIVertex.
        if (i < mesh.colors.size()) v.color = ToVertexColor(mesh.colors[i]);
        if (i < mesh.uv.size()) v.uv0 = mesh.uv[i];
    }
    indices_ = mesh.triangles;
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    mesh.Clear();
    mesh.vertices.reserve(vertices_.size());
    mesh.colors.reserve(vertices_.size());
    mesh.uv.reserve(vertices_.size());
    for (const UIVertex& v : vertices_) {
        mesh.vertices.push_back(v.position);
        mesh.colors.push_back(FromVertexColor(v.color));
        mesh.uv.push_back(v.uv0);
    }
    mesh.triangles = indices_;
}

}  // namespace engine
