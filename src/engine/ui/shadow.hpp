#pragma once
// Shadow and Outline: mesh effects that draw copies of a graphic's mesh
// under it, offset and in one colour. A shadow is one copy moved by
// effectDistance; an outline is four, at (±x, ±y). The copies come first in
// the mesh, so the graphic itself is drawn over them.
#include "engine/math.hpp"
#include "engine/ui/mesh_modifier.hpp"

namespace engine {

class Shadow : public Cloneable<Shadow, BaseMeshEffect> {
public:
    Shadow() = default;
    Shadow(const Shadow& other) = default;
    const char* TypeName() const override { return "Shadow"; }

    Color effectColor() const { return effect_color_; }
    void SetEffectColor(Color c);
    Vector2 effectDistance() const { return effect_distance_; }
    // Each component is kept within ±600 units, as a larger offset only
    // moves the copy off any screen.
    void SetEffectDistance(Vector2 d);
    // Whether the copies take each vertex's alpha times the effect's.
    bool useGraphicAlpha() const { return use_graphic_alpha_; }
    void SetUseGraphicAlpha(bool v);

    void ModifyMesh(VertexHelper& vh) override;

    static constexpr float kMaxDistance = 600;

protected:
    // Prepends one copy per offset, then the original mesh.
    void ApplyCopies(VertexHelper& vh, const Vector2* offsets, int count) const;
    void Changed();

private:
    Color effect_color_{0, 0, 0, 0.5f};
    Vector2 effect_distance_{1, -1};
    bool use_graphic_alpha_ = true;
};

class Outline : public Cloneable<Outline, Shadow> {
public:
    Outline() = default;
    Outline(const Outline& other) = default;
    const char* TypeName() const override { return "Outline"; }
    void ModifyMesh(VertexHelper& vh) override;
};

}  // namespace engine
