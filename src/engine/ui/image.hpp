#pragma once
// A graphic that shows a texture (or its colour alone) over its rectangle.
#include <memory>

#include "engine/ui/graphic.hpp"

namespace engine {

class Texture2D;

class Image : public Cloneable<Image, MaskableGraphic> {
public:
    const char* TypeName() const override { return "Image"; }

    std::shared_ptr<Texture2D> texture() const { return texture_; }
    // Marks the vertices and the material for rebuild when it changes.
    void SetTexture(std::shared_ptr<Texture2D> texture);
    // Keeps the texture's aspect ratio inside the rectangle, centred.
    bool preserveAspect() const { return preserve_aspect_; }
    void SetPreserveAspect(bool v);

    std::shared_ptr<Texture2D> mainTexture() const override;
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Texture2D> texture_;
    bool preserve_aspect_ = false;
};

}  // namespace engine
