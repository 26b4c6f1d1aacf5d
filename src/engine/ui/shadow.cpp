/*
 * Rebuilds a graphic's mesh with shifted, tinted copies placed ahead of the original. The setters
 * mark the graphic's vertices dirty when a value really changes, and ModifyMesh applies the stored
 * settings. Shadow hands one offset to ApplyCopies and Outline hands it four.
 */
#include "engine/ui/shadow.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/graphic.hpp"

namespace engine {

namespace {
// NaN is caught first because std::clamp would let it through, and a stored NaN would differ from
// itself at each comparison in the setter.
float Limit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, -Shadow::kMaxDistance, Shadow::kMaxDistance); }
}  // namespace

void Shadow::Changed() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void Shadow::SetEffectColor(Color c) {
    if (c == effect_color_) return;
    effect_color_ = c;
    Changed();
}

void Shadow::SetEffectDistance(Vector2 d) {
    d = {Limit(d.x), Limit(d.y)};
    if (d == effect_distance_) return;
    effect_distance_ = d;
    Changed();
}

void Shadow::SetUseGraphicAlpha(bool v) {
    if (v == use_graphic_alpha_) return;
    use_graphic_alpha_ = v;
    Changed();
}

void Shadow::ApplyCopies(VertexHelper& vh, const Vector2* offsets, int count) const {
    if (vh.currentVertCount() == 0) return;
    // Both lists are copied out because Clear empties the helper before they are read.
    const std::vector<UIVertex> verts = vh.Vertices();
    const std::vector<int> indices = vh.Indices();
    const Color32 tint = ToVertexColor(effect_color_);
    const int n = static_cast<int>(verts.size());
    vh.Clear();
    vh.Reserve(verts.size() * static_cast<size_t>(count + 1), indices.size() * static_cast<size_t>(count + 1));
    // The extra last pass adds the original, neither moved nor tinted. An outline of 4 vertices
    // yields 20, with the original starting at index 16.
    for (int copy = 0; copy <= count; ++copy) {
        const int base = copy * n;
        for (UIVertex v : verts) {
            if (copy < count) {
                v.position.x += offsets[copy].x;
                v.position.y += offsets[copy].y;
                // Adding 127 rounds to the nearest step: alphas 128 and 127 give 16383 / 255 = 64,
                // where plain division would give 63.
                const uint8_t a = use_graphic_alpha_
                                      ? static_cast<uint8_t>((static_cast<unsigned>(tint.a) * v.color.a + 127) / 255)
                                      : tint.a;
                v.color = {tint.r, tint.g, tint.b, a};
            }
            vh.AddVert(v);
        }
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
            vh.AddTriangle(base + indices[i], base + indices[i + 1], base + indices[i + 2]);
    }
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    ApplyCopies(vh, &effect_distance_, 1);
}

void Outline::ModifyMesh(VertexHelper& vh) {
    if (!IsActive()) return;
    const Vector2 d = effectDistance();
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    ApplyCopies(vh, offsets, 4);
}

}  // namespace engine
