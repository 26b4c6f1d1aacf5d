#pragma once
// Colours a graphic's vertices from a colour gradient running bottom to top
// (Vertical) or left to right (Horizontal) over the mesh's extent. The
// vertices' colours are replaced, not blended.
#include <memory>
#include <vector>

#include "engine/ui/gradient.hpp"
#include "engine/ui/mesh_modifier.hpp"

namespace Script {

class UIGradient : public engine::Cloneable<UIGradient, engine::BaseMeshEffect> {
public:
    enum class Type : int { Vertical = 0, Horizontal = 1 };

    UIGradient() = default;
    UIGradient(const UIGradient& other);
    const char* TypeName() const override { return "UIGradient"; }

    Type GradientType = Type::Vertical;
    // Subtracted from the normalised position before the gradient is read.
    float Offset = 0;
    // None leaves the mesh unchanged.
    std::shared_ptr<engine::Gradient> gradient;

    void ModifyMesh(engine::VertexHelper& vh) override;

private:
    // Reused on every rebuild.
    std::vector<engine::UIVertex> vertexList;
};

}  // namespace Script
