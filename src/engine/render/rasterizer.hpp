#pragma once
// The software rasteriser for user-interface meshes: textured, vertex-
// coloured triangles blended over a premultiplied RGBA target ("over"),
// clipped to a rectangle. Quads that are axis-aligned rectangles with one
// colour (images, glyphs) take a span-filling path; everything else goes
// through integer edge functions with the top-left fill rule, so the two
// triangles of a quad never blend their shared edge twice.
#include <cstddef>
#include <cstdint>

namespace engine::raster {

struct Target {
    uint32_t* pixels = nullptr;  // premultiplied RGBA, top row first
    int width = 0, height = 0;
    // The clip rectangle in pixels: [x0, x1) × [y0, y1).
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
};

// Straight-alpha RGBA texels, top row first; texture coordinate v = 1 is the
// top row, as images are built.
struct Texture {
    const uint8_t* rgba = nullptr;
    int width = 0, height = 0;
};

struct Vertex {
    float x = 0, y = 0;  // target pixels, y down
    float u = 0, v = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;  // straight alpha
};

// Draws indexCount / 3 triangles; a null texture draws vertex colours alone.
void DrawTriangles(const Target& target, const Vertex* vertices, size_t vertexCount, const int* indices,
                   size_t indexCount, const Texture* texture);

// Blends the premultiplied `layer` (same size and layout as the target) over
// the target inside the target's clip rectangle, each pixel scaled by the
// coverage `mask` (one byte per pixel, rows of `maskStride` bytes starting at
// the clip rectangle's top-left pixel): what a stencil of soft edges gives.
void CompositeMasked(const Target& target, const uint32_t* layer, const uint8_t* mask, size_t maskStride);

}  // namespace engine::raster
