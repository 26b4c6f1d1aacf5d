#pragma once
// Draws the built meshes of a canvas's graphics into a render target, in
// hierarchy order (later siblings on top).
namespace engine {

class Canvas;
class RenderTexture;

void DrawCanvas(Canvas& canvas, RenderTexture& target);

}  // namespace engine
