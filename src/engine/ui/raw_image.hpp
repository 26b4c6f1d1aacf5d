#pragma once
// A graphic that shows a plain texture (a render target read back, a picture
// downloaded at run time) through a rectangle of texture coordinates: uvRect
// (0, 0, 1, 1) shows it whole, (0.5, 0, 0.5, 1) its right half. Coordinates
// beyond 0..1 clamp to the edge texels (the rasteriser does not repeat).
#include <memory>

#include "engine/ui/graphic.hpp"

namespace engine {

class Texture2D;

class RawImage : public Cloneable<RawImage, MaskableGraphic> {
public:
    const char* TypeName() const override { return "RawImage"; }

    std::shared_ptr<Texture2D> texture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture2D> texture);
    Rect uvRect() const { return uv_rect_; }
    void SetUvRect(Rect r);
    // Sizes the rectangle to the texture's pixels times the uvRect's size.
    void SetNativeSize();

    std::shared_ptr<Texture2D> mainTexture() const override;
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture2D> texture_;
    Rect uv_rect_{0, 0, 1, 1};
};

}  // namespace engine
