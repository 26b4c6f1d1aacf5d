#pragma once
// Off-screen render targets: premultiplied 8-bit RGBA pixels, top row first
// (pixel coordinates used by readers count y from the bottom row, as screen
// positions do). Temporary targets are pooled; one target is "active", the
// one readers take pixels from (none: the screen frame).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math.hpp"
#include "engine/object.hpp"

namespace engine {

enum class RenderTextureFormat : int { ARGB32 = 0, Default = 7 };

class RenderTexture : public Object {
public:
    // Throws ArgumentException unless both sizes lie in 1..16384.
    RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);
    const char* TypeName() const override { return "RenderTexture"; }

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // Premultiplied RGBA, one uint32 per pixel (bytes r, g, b, a in memory).
    uint32_t* Pixels() { return pixels_.data(); }
    const uint32_t* Pixels() const { return pixels_.data(); }
    // Fills every pixel with a straight-alpha colour.
    void Clear(Color color);
    // One pixel in straight alpha; (x, y) from the top-left.
    Color32 GetPixel(int x, int y) const;
    // Changes the size (contents become transparent black).
    void Resize(int width, int height);

    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);

    static std::shared_ptr<RenderTexture> active();
    static void SetActive(std::shared_ptr<RenderTexture> texture);

private:
    int width_;
    int height_;
    int depth_;
    RenderTextureFormat format_;
    std::vector<uint32_t> pixels_;
};

// Straight-alpha colour to the target's premultiplied pixel, and back.
uint32_t PremultipliedPixel(Color32 c);
Color32 UnpremultipliedColor(uint32_t pixel);

}  // namespace engine
