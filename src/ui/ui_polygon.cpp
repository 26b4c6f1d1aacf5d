/*
 * Builds a polygon's mesh as one quad per corner step, each joining the previous rim and inner
 * points to the current ones. The DrawPolygon overloads set the corner count and distances
 * together and mark the vertices dirty, Update records the rectangle's smaller side, and
 * OnPopulateMesh turns all of these into quads.
 */
#include "ui/ui_polygon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/exceptions.hpp"
#include "engine/render/texture_readback.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Script {

std::shared_ptr<engine::Texture2D> UIPolygon::mainTexture() const {
    return m_Texture ? m_Texture : engine::WhiteTexture();
}

void UIPolygon::SetTexture(std::shared_ptr<engine::Texture2D> value) {
    if (m_Texture == value) return;
    m_Texture = std::move(value);
    SetVerticesDirty();
    SetMaterialDirty();
}

void UIPolygon::DrawPolygon(int _sides) {
    sides = _sides;
    // A negative count is stored in sides as given, but the list still gets one entry.
    VerticesDistances.assign(static_cast<size_t>(std::max(_sides, 0)) + 1, 1.0f);
    SetVerticesDirty();
}

void UIPolygon::DrawPolygon(const std::vector<float>& datas) {
    if (datas.empty()) throw engine::ArgumentException("DrawPolygon needs at least one corner distance");
    sides = static_cast<int>(datas.size());
    VerticesDistances = datas;
    // Repeating the first distance closes the outline: {1, 0.5, 0.8} becomes {1, 0.5, 0.8, 1} with
    // sides 3.
    VerticesDistances.push_back(datas.front());
    SetVerticesDirty();
}

void UIPolygon::Update() {
    if (auto* rt = rectTransform()) {
        const engine::Rect r = rt->rect();
        size = std::min(r.width, r.height);
    }
}

// Positions past the fourth are ignored, and a vertex without a matching uv keeps the one from
// simpleVert.
std::vector<engine::UIVertex> UIPolygon::SetVertexs(const std::vector<engine::Vector2>& positions,
                                                     const std::vector<engine::Vector2>& uvs) const {
    std::vector<engine::UIVertex> out;
    const engine::Color32 c = engine::ToVertexColor(color());
    for (size_t i = 0; i < positions.size() && i < 4; ++i) {
        engine::UIVertex v = engine::UIVertex::simpleVert();
        v.color = c;
        v.position = {positions[i].x, positions[i].y, 0};
        if (i < uvs.size()) v.uv0 = uvs[i];
        out.push_back(v);
    }
    return out;
}

void UIPolygon::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    const int n = sides;
    if (n < 1) return;
    const size_t count = static_cast<size_t>(n) + 1;
    // Setting sides directly leaves the list at its old length, and all distances then fall back
    // to 1. The default three entries for three sides end up here too, since four are needed.
    if (VerticesDistances.size() != count) VerticesDistances.assign(count, 1.0f);
    VerticesDistances.back() = VerticesDistances.front();

    const float step = 360.0f / static_cast<float>(n);
    const std::vector<engine::Vector2> uvs{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float pivotX = rectTransform() ? rectTransform()->pivot().x : 0.5f;
    engine::Vector2 prevRim, prevInner;
    for (size_t i = 0; i < count; ++i) {
        // Negative for a pivot right of the left edge: the rim point lies on
        // the side opposite to the angle.
        const float r = -pivotX * size * VerticesDistances[i];
        // With four sides the step is 90 degrees, and the fifth pass, at 360 plus rotation, lands
        // on the first corner again.
        const float a = (static_cast<float>(i) * step + rotation) * std::numbers::pi_v<float> / 180.0f;
        const engine::Vector2 rim{r * std::cos(a), r * std::sin(a)};
        // Unfilled, the inner point is the rim point: the quads have no area.
        const engine::Vector2 inner = fill ? engine::Vector2{0, 0} : rim;
        auto quad = SetVertexs({prevRim, rim, inner, prevInner}, uvs);
        const engine::UIVertex q[4] = {quad[0], quad[1], quad[2], quad[3]};
        vh.AddUIVertexQuad(q);
        prevRim = rim;
        prevInner = inner;
    }
}

}  // namespace Script
