#pragma once
// A graphic that shows a sprite, a whole texture, or its colour alone over
// its rectangle: simple (stretched), sliced (nine-slice: the sprite's borders
// keep their pixel size, the middle stretches), tiled (the middle repeats at
// its pixel size) or filled (a part of the sprite, cut horizontally,
// vertically or radially, as progress bars and cool-downs show).
#include <memory>

#include "engine/ui/graphic.hpp"

namespace engine {

class Sprite;
class Texture2D;

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

class Image : public Cloneable<Image, MaskableGraphic> {
public:
    const char* TypeName() const override { return "Image"; }

    // The sprite drawn; none draws `texture` whole (or the colour alone).
    std::shared_ptr<Sprite> sprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    std::shared_ptr<Texture2D> texture() const { return texture_; }
    // Marks the vertices and the material for rebuild when it changes.
    void SetTexture(std::shared_ptr<Texture2D> texture);
    // Keeps the sprite's aspect ratio inside the rectangle, centred (simple
    // and filled images).
    bool preserveAspect() const { return preserve_aspect_; }
    void SetPreserveAspect(bool v);

    ImageType type() const { return type_; }
    void SetType(ImageType t);
    // Sliced and tiled: whether the middle part is drawn.
    bool fillCenter() const { return fill_center_; }
    void SetFillCenter(bool v);
    FillMethod fillMethod() const { return fill_method_; }
    void SetFillMethod(FillMethod m);
    // 0..1 (clamped).
    float fillAmount() const { return fill_amount_; }
    void SetFillAmount(float v);
    bool fillClockwise() const { return fill_clockwise_; }
    void SetFillClockwise(bool v);
    // Where the fill starts; its meaning depends on the method (0..3 radial,
    // 0..1 horizontal and vertical); values beyond are taken modulo.
    int fillOrigin() const { return fill_origin_; }
    void SetFillOrigin(int v);
    // Sizes the rectangle to the sprite's pixel size.
    void SetNativeSize();

    std::shared_ptr<Texture2D> mainTexture() const override;
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Texture2D> texture_;
    bool preserve_aspect_ = false;
    ImageType type_ = ImageType::Simple;
    bool fill_center_ = true;
    FillMethod fill_method_ = FillMethod::Radial360;
    float fill_amount_ = 1;
    bool fill_clockwise_ = true;
    int fill_origin_ = 0;
};

}  // namespace engine
