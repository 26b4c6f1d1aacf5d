/*
 * Stores the pixels of render targets, converts between straight and premultiplied colour, and
 * recycles temporary targets. GetTemporary takes a matching target out of a free list or creates
 * one, and ReleaseTemporary puts it back, after which the caller must stop drawing to it because
 * it may be handed out again. The free list and the active target live in one static object
 * without locking.
 */
#include "engine/render/render_texture.hpp"

#include <algorithm>
#include <string>

#include "engine/exceptions.hpp"
#include "engine/ui/ui_vertex.hpp"

namespace engine {

namespace {
constexpr int kMaxSide = 16384;

void CheckSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        throw ArgumentException("RenderTexture size must be between 1 and " + std::to_string(kMaxSide) +
                                " pixels on each side (got " + std::to_string(width) + "x" + std::to_string(height) +
                                ").");
}

struct Pool {
    std::vector<std::shared_ptr<RenderTexture>> free;
    std::shared_ptr<RenderTexture> active;
};
Pool& P() {
    static Pool p;
    return p;
}
}  // namespace

uint32_t PremultipliedPixel(Color32 c) {
    // Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    auto m = [a = c.a](uint32_t v) { return (v * a + 127) / 255; };
    return m(c.r) | (m(c.g) << 8) | (m(c.b) << 16) | (uint32_t{c.a} << 24);
}

Color32 UnpremultipliedColor(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 0) return {0, 0, 0, 0};
    // 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round trip may not restore the
    // original 200. The cap covers pixels whose colour exceeds their alpha.
    auto u = [a](uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a)); };
    return {u(p & 0xff), u((p >> 8) & 0xff), u((p >> 16) & 0xff), static_cast<uint8_t>(a)};
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Object("RenderTexture"), width_(width), height_(height), depth_(depth), format_(format) {
    CheckSize(width, height);
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

void RenderTexture::Clear(Color color) { std::fill(pixels_.begin(), pixels_.end(), PremultipliedPixel(ToVertexColor(color))); }

Color32 RenderTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return UnpremultipliedColor(pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]);
}

void RenderTexture::Resize(int width, int height) {
    CheckSize(width, height);
    width_ = width;
    height_ = height;
    // Pointers obtained earlier from Pixels() may dangle after this, as the storage can be
    // reallocated.
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth, RenderTextureFormat format) {
    CheckSize(width, height);
    auto& free = P().free;
    for (auto it = free.begin(); it != free.end(); ++it) {
        auto& t = *it;
        if (t->width_ == width && t->height_ == height && t->depth_ == depth && t->format_ == format) {
            // The pointer is copied first, because t refers to the list element that erase
            // removes.
            auto found = t;
            free.erase(it);
            // Clearing makes a recycled target look like a newly constructed one.
            std::fill(found->pixels_.begin(), found->pixels_.end(), 0);
            return found;
        }
    }
    return std::make_shared<RenderTexture>(width, height, depth, format);
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return;
    auto& free = P().free;
    // Listing a target twice would let two later callers receive the same pixels.
    if (std::find(free.begin(), free.end(), texture) != free.end()) return;
    free.push_back(texture);
    // A few spare targets are kept; older ones are dropped.
    if (free.size() > 4) free.erase(free.begin());
}

std::shared_ptr<RenderTexture> RenderTexture::active() { return P().active; }
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) { P().active = std::move(texture); }

}  // namespace engine
