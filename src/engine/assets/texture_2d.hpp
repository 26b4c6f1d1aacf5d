#pragma once
// A decoded image: width, height and 8-bit RGBA pixels, top row first.
#include <cstdint>
#include <span>

#include "engine/assets/asset.hpp"

namespace engine {

class Texture2D : public Asset {
public:
    Texture2D(std::string path, int width, int height, std::vector<uint8_t> rgba);
    const char* TypeName() const override { return "Texture2D"; }

    // Decodes PNG bytes with libpng; throws FormatException naming the path
    // and libpng's reason when they are not a readable PNG.
    static std::shared_ptr<Texture2D> DecodePng(const std::string& path, std::span<const uint8_t> png);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return rgba_; }
    // Write access for images made at run time (read back from a render target).
    std::vector<uint8_t>& MutablePixels() { return rgba_; }
    // A new image in the same object, for images that grow at run time (a
    // glyph atlas), so holders of the texture see the new size.
    void Replace(int width, int height, std::vector<uint8_t> rgba);

protected:
    void ReleaseData() override { std::vector<uint8_t>().swap(rgba_); }

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
};

}  // namespace engine
