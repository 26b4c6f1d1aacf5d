#pragma once
// A graphic that draws a regular or irregular polygon fitted into its
// rectangle: a fan of triangles from the pivot to `sides` rim points, each at
// its relative distance from the centre.
#include <memory>
#include <vector>

#include "engine/ui/graphic.hpp"

namespace engine {
class Texture2D;
}

namespace Script {

class UIPolygon : public engine::Cloneable<UIPolygon, engine::MaskableGraphic> {
public:
    const char* TypeName() const override { return "UIPolygon"; }

    // The texture, or the plain white texture when none is set.
    std::shared_ptr<engine::Texture2D> mainTexture() const override;
    std::shared_ptr<engine::Texture2D> texture() const { return m_Texture; }
    // Marks the vertices, then the material, for rebuild when it changes.
    void SetTexture(std::shared_ptr<engine::Texture2D> value);

    bool fill = true;
    // Number of corners; below 1 nothing is drawn.
    int sides = 3;
    // Degrees.
    float rotation = 0;
    // Relative distance of each corner from the centre (1 = the full radius);
    // sides + 1 entries, the last repeating the first.
    std::vector<float> VerticesDistances{0, 0, 0};

    // A regular polygon of `_sides` corners.
    void DrawPolygon(int _sides);
    // One corner per entry, at that relative distance. An empty list throws
    // ArgumentException and changes nothing.
    void DrawPolygon(const std::vector<float>& datas);

    // The smaller side of the rectangle as of the last frame.
    float Size() const { return size; }
    void Update() override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    // Up to four vertices in the graphic's colour at the positions (z = 0)
    // with the matching texture coordinates.
    std::vector<engine::UIVertex> SetVertexs(const std::vector<engine::Vector2>& positions,
                                             const std::vector<engine::Vector2>& uvs) const;

private:
    std::shared_ptr<engine::Texture2D> m_Texture;
    float size = 0;
};

}  // namespace Script
