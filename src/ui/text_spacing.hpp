#pragma once
// Spreads the characters of a text label apart by a fixed distance, keeping
// the label's horizontal alignment. The shift is counted in characters (one
// quad each, line breaks included), not in glyph widths.
#include "engine/ui/mesh_modifier.hpp"

namespace Script {

class TextSpacing : public engine::Cloneable<TextSpacing, engine::BaseMeshEffect> {
public:
    enum class HorizontalAligmentType : int { Left = 0, Center = 1, Right = 2 };

    // The stream vertices one line of the label spans: six per character.
    class Line {
    public:
        Line(int startVertexIndex, int length)
            : _startVertexIndex(startVertexIndex),
              _endVertexIndex(startVertexIndex + 6 * length - 1),
              _vertexCount(6 * length) {}
        int StartVertexIndex() const { return _startVertexIndex; }
        int EndVertexIndex() const { return _endVertexIndex; }
        int VertexCount() const { return _vertexCount; }

    private:
        int _startVertexIndex;
        int _endVertexIndex;
        int _vertexCount;
    };

    const char* TypeName() const override { return "TextSpacing"; }

    // Extra horizontal distance between neighbouring characters, local units.
    float Spacing = 1.0f;

    void ModifyMesh(engine::VertexHelper& vh) override;
};

}  // namespace Script
