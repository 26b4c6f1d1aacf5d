#pragma once
// The meshes of the image kinds, built into a vertex helper. Positions are
// the graphic's local rectangle; texture coordinates come from the part of
// the texture the sprite covers.
#include "engine/math.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/vertex_helper.hpp"

namespace engine::image_mesh {

// What an image draws from: texture coordinates u0, v0, u1, v1 of the
// sprite's rectangle, its size in pixels and its borders (l, b, r, t).
struct Source {
    Vector4 uv{0, 0, 1, 1};
    Vector2 size;
    Vector4 border;
};

// Tiled images never make more quads than this; the tile grows to stay below.
constexpr int kMaxTiles = 16384;

// Sizes the graphic's rectangle to its preferred size (its texture's pixels),
// when it has a rectangle and a texture.
void SetNativeSize(Graphic& g);
// The rectangle narrowed to the source's aspect ratio, centred.
Rect PreserveAspect(Rect r, Vector2 size);
void Simple(VertexHelper& vh, Rect r, const Source& s, Color32 c);
// Borders larger than the rectangle shrink in proportion.
void Sliced(VertexHelper& vh, Rect r, const Source& s, Color32 c, bool fillCenter);
void Tiled(VertexHelper& vh, Rect r, const Source& s, Color32 c, bool fillCenter);
void Filled(VertexHelper& vh, Rect r, const Source& s, Color32 c, FillMethod method, float amount, int origin,
            bool clockwise);

}  // namespace engine::image_mesh
