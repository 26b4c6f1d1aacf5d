#pragma once
// Images made at run time: a blank image of a size, pixels read back from the
// active render target, and the plain white texture.
#include <memory>

#include "engine/assets/texture_2d.hpp"
#include "engine/math.hpp"

namespace engine {

// A transparent-black RGBA image (no mipmaps). Throws ArgumentException for
// sizes below 1 or above 16384.
std::shared_ptr<Texture2D> CreateTexture(int width, int height);

// Copies `source` (pixels, x and y from the bottom row) of the active render
// target (the screen frame when none is active) into `dest` with its lower
// left corner at (destX, destY), also counted from the bottom row. Pixels
// outside either image are left out. Straight alpha, as images hold it.
void ReadPixels(Texture2D& dest, Rect source, int destX, int destY);

// A 4×4 white image, shared.
std::shared_ptr<Texture2D> WhiteTexture();

}  // namespace engine
