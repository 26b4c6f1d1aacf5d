/*
 * Creates pixel images at run time and fills them from what has been rendered. ReadPixels takes
 * the active render target, or the renderer's screen target when none is active, and writes the
 * overlapping pixels straight into the destination's own buffer. Targets hold premultiplied 32-bit
 * pixels and images four straight-alpha bytes, so each pixel is converted on the way.
 */
#include "engine/render/texture_readback.hpp"

#include <cmath>
#include <string>

#include "engine/exceptions.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"

namespace engine {

std::shared_ptr<Texture2D> CreateTexture(int width, int height) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw ArgumentException("Texture size must be between 1 and 16384 pixels on each side (got " +
                                std::to_string(width) + "x" + std::to_string(height) + ").");
    return std::make_shared<Texture2D>("", width, height,
                                       std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0));
}

void ReadPixels(Texture2D& dest, Rect source, int destX, int destY) {
    auto active = RenderTexture::active();
    const RenderTexture& src = active ? *active : FrameRenderer::ScreenTarget();
    auto& out = dest.MutablePixels();
    // The corner is floored but the size is rounded: x 2.6 with width 3.4 copies columns 2 to 4.
    const int sx0 = static_cast<int>(std::floor(source.x)), sy0 = static_cast<int>(std::floor(source.y));
    const int w = static_cast<int>(std::lround(source.width)), h = static_cast<int>(std::lround(source.height));
    const int dw = dest.width(), dh = dest.height();
    // The row offsets below rely on this size; with any other buffer nothing is copied.
    if (out.size() != static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4) return;
    for (int j = 0; j < h; ++j) {
        int sy = sy0 + j, dy = destY + j;  // from the bottom
        if (sy < 0 || sy >= src.height() || dy < 0 || dy >= dh) continue;
        // Both buffers store the top row first, hence the flip: in a target 4 high, sy 0 is stored
        // row 3.
        const uint32_t* srow = src.Pixels() + static_cast<size_t>(src.height() - 1 - sy) * static_cast<size_t>(src.width());
        uint8_t* drow = out.data() + static_cast<size_t>(dh - 1 - dy) * static_cast<size_t>(dw) * 4;
        for (int i = 0; i < w; ++i) {
            int sx = sx0 + i, dx = destX + i;
            if (sx < 0 || sx >= src.width() || dx < 0 || dx >= dw) continue;
            Color32 c = UnpremultipliedColor(srow[sx]);
            uint8_t* d = drow + static_cast<size_t>(dx) * 4;
            d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a;
        }
    }
}

std::shared_ptr<Texture2D> WhiteTexture() {
    static auto white = std::make_shared<Texture2D>("white", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    return white;
}

}  // namespace engine
