/*
 * Checks a rectangle and its borders against a texture once, on construction, so the accessors can
 * work without repeating the tests. Create goes through the same constructor with a rectangle that
 * covers the whole texture.
 */
#include "engine/ui/sprite.hpp"

#include <fmt/format.h>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"

namespace engine {

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, Vector4 border)
    : Object(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot), border_(border) {
    if (!texture_) throw ArgumentNullException("Value cannot be null. (Parameter 'texture')");
    const auto w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // The negated tests also refuse NaN.
    if (!(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 && rect.xMax() <= w && rect.yMax() <= h))
        throw ArgumentException(fmt::format("Sprite '{}': the rectangle {} is not inside the {}x{} texture.", Name(),
                                            rect.ToString(), texture_->width(), texture_->height()));
    // Opposite borders are tested as a sum because each could fit alone and still overlap the
    // other: 6 left and 6 right are refused in a width of 10.
    if (!(border.x >= 0 && border.y >= 0 && border.z >= 0 && border.w >= 0 && border.x + border.z <= rect.width &&
          border.y + border.w <= rect.height))
        throw ArgumentException(fmt::format(
            "Sprite '{}': the borders (left {}, bottom {}, right {}, top {}) do not fit its {}x{} rectangle.", Name(),
            border.x, border.y, border.z, border.w, rect.width, rect.height));
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, std::string name) {
    // Tested here too, because the name and size are read from the texture before the constructor
    // runs.
    if (!texture) throw ArgumentNullException("Value cannot be null. (Parameter 'texture')");
    if (name.empty()) name = texture->Name();
    const Rect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return std::make_shared<Sprite>(std::move(name), std::move(texture), whole);
}

std::shared_ptr<Texture2D> Sprite::texture() const {
    // The sprite still holds a destroyed texture, so the pointer alone does not tell whether it
    // can be used.
    return texture_ && !texture_->IsDestroyed() ? texture_ : nullptr;
}

Vector4 Sprite::uv() const {
    const auto w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
    // A rectangle 64 wide at x = 32 in a texture 128 wide spans u from 0.25 to 0.75.
    return {rect_.xMin() / w, rect_.yMin() / h, rect_.xMax() / w, rect_.yMax() / h};
}

}  // namespace engine
