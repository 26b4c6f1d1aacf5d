/*
 * Decodes PNG data to RGBA through libpng's simplified API in two steps: the header is read and
 * its size checked, and only then is the pixel buffer allocated and filled.
 */
#include "engine/assets/texture_2d.hpp"

#include <png.h>

#include <cstring>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace engine {

namespace {
// Refuse images whose pixel buffer alone would be absurd (a crafted header
// must not make us allocate gigabytes).
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;  // 64 Mpx = 256 MiB RGBA
}  // namespace

Texture2D::Texture2D(std::string path, int width, int height, std::vector<uint8_t> rgba)
    : Asset(std::move(path)), width_(width), height_(height), rgba_(std::move(rgba)) {}

void Texture2D::Replace(int width, int height, std::vector<uint8_t> rgba) {
    width_ = width;
    height_ = height;
    rgba_ = std::move(rgba);
}

std::shared_ptr<Texture2D> Texture2D::DecodePng(const std::string& path, std::span<const uint8_t> png) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    auto fail = [&](const char* reason) {
        // reason can point into image, so the text is formatted before image is freed.
        std::string message = fmt::format("Asset '{}' is not a readable PNG: {}", path, reason);
        png_image_free(&image);
        return FormatException(message);
    };
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) throw fail(image.message);
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass. 8192 x 8192
    // is exactly the limit and is accepted.
    if (uint64_t{image.width} * image.height > kMaxPixels) throw fail("the image is too large");
    // Set before PNG_IMAGE_SIZE, which depends on it: at four bytes a pixel, 2 x 3 pixels take 24.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) throw fail(image.message);
    auto texture = std::make_shared<Texture2D>(path, static_cast<int>(image.width), static_cast<int>(image.height),
                                               std::move(pixels));
    png_image_free(&image);
    return texture;
}

}  // namespace engine
