/*
 * Recolours a mesh in two passes: the first finds the lowest and highest coordinate along the
 * chosen axis in the triangle stream, the second maps every builder vertex into that range and
 * looks its colour up in the gradient.
 */
#include "ui/ui_gradient.hpp"

#include <algorithm>

namespace Script {

UIGradient::UIGradient(const UIGradient& other)
    : Cloneable(other),
      GradientType(other.GradientType),
      Offset(other.Offset),
      // A copied object gets its own gradient, as a scene copy would.
      gradient(other.gradient ? std::make_shared<engine::Gradient>(*other.gradient) : nullptr) {}

void UIGradient::ModifyMesh(engine::VertexHelper& vh) {
    if (!IsActive() || vh.currentVertCount() == 0) return;
    vertexList.clear();
    vh.GetUIVertexStream(vertexList);
    if (vertexList.empty() || !gradient) return;

    auto coordinate = [this](const engine::UIVertex& v) {
        return GradientType == Type::Vertical ? v.position.y : v.position.x;
    };
    if (GradientType != Type::Vertical && GradientType != Type::Horizontal) return;

    float lowest = coordinate(vertexList.front());
    float highest = lowest;
    for (const auto& v : vertexList) {
        lowest = std::min(lowest, coordinate(v));
        highest = std::max(highest, coordinate(v));
    }
    const float extent = highest - lowest;
    // A mesh with no extent would divide by zero; with scale 1 all its vertices read the gradient
    // at -Offset.
    const float scale = extent == 0 ? 1.0f : 1.0f / extent;

    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
        vh.PopulateUIVertex(v, i);
        // Over -50 to 50 with Offset 0.25, a vertex at 0 reads 50 * 0.01 - 0.25 = 0.25.
        const float t = (coordinate(v) - lowest) * scale - Offset;
        v.color = engine::ToVertexColor(gradient->Evaluate(t));
        vh.SetUIVertex(v, i);
    }
}

}  // namespace Script
