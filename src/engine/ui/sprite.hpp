#pragma once
// A sprite: a rectangle of a texture with a pivot and nine-slice borders.
// The rectangle is in texture pixels counted from the lower-left corner, as
// texture coordinates are (v = 0 is the bottom row); one sprite pixel is one
// unit of a UI rectangle.
#include <memory>
#include <string>

#include "engine/math.hpp"
#include "engine/object.hpp"

namespace engine {

class Texture2D;

class Sprite : public Object {
public:
    // Throws ArgumentException for a null texture or a rectangle that is not
    // inside it, and for borders that are negative or wider than the rectangle.
    Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
           Vector4 border = {});
    // The whole texture as one sprite.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, std::string name = {});
    const char* TypeName() const override { return "Sprite"; }

    // None once the texture's bundle released it.
    std::shared_ptr<Texture2D> texture() const;
    Rect rect() const { return rect_; }
    // The pivot as a fraction of the rectangle (0, 0: lower-left).
    Vector2 pivot() const { return pivot_; }
    // Left, bottom, right, top, in pixels (x, y, z, w).
    Vector4 border() const { return border_; }
    bool HasBorder() const { return border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0; }
    // The rectangle as texture coordinates: u0, v0, u1, v1.
    Vector4 uv() const;

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
    Vector4 border_;
};

}  // namespace engine
