/*
 * Holds what an image shows and turns it into vertices when its mesh is populated. A setter
 * compares, stores and marks the graphic dirty if the value changed, so nothing is built until
 * OnPopulateMesh runs. That method picks the source, adjusts the rectangle and hands both to the
 * image_mesh function for the type. A set sprite hides the texture throughout, even when the
 * sprite has no texture to give.
 */
#include "engine/ui/image.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets/texture_2d.hpp"
#include "engine/ui/image_mesh.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {

namespace {
// Changes a field and asks for a rebuild only when the value is new.
template <class T>
bool Change(T& field, T value) {
    // Shared pointers compare by address, so setting the same object again after editing it marks
    // nothing dirty.
    if (field == value) return false;
    field = std::move(value);
    return true;
}
}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (Change(sprite_, std::move(sprite))) SetAllDirty();
}

void Image::SetTexture(std::shared_ptr<Texture2D> texture) {
    if (Change(texture_, std::move(texture))) SetAllDirty();
}

void Image::SetPreserveAspect(bool v) { if (Change(preserve_aspect_, v)) SetVerticesDirty(); }
void Image::SetType(ImageType t) { if (Change(type_, t)) SetVerticesDirty(); }
void Image::SetFillCenter(bool v) { if (Change(fill_center_, v)) SetVerticesDirty(); }
void Image::SetFillMethod(FillMethod m) { if (Change(fill_method_, m)) SetVerticesDirty(); }
void Image::SetFillClockwise(bool v) { if (Change(fill_clockwise_, v)) SetVerticesDirty(); }
void Image::SetFillOrigin(int v) { if (Change(fill_origin_, v)) SetVerticesDirty(); }
void Image::SetFillAmount(float v) {
    // NaN becomes 0 because clamp would let it through, and since NaN never equals itself each
    // call would then count as a change.
    if (Change(fill_amount_, std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f))) SetVerticesDirty();
}

std::shared_ptr<Texture2D> Image::mainTexture() const {
    // A released asset draws as no texture rather than freed pixels.
    if (sprite_) return sprite_->texture();
    return texture_ && !texture_->IsDestroyed() ? texture_ : nullptr;
}

float Image::preferredWidth() const {
    // A sprite without a texture gives 0 and does not fall back to `texture_`.
    if (sprite_) return sprite_->texture() ? sprite_->rect().width : 0.f;
    return mainTexture() ? static_cast<float>(texture_->width()) : 0.f;
}
float Image::preferredHeight() const {
    if (sprite_) return sprite_->texture() ? sprite_->rect().height : 0.f;
    return mainTexture() ? static_cast<float>(texture_->height()) : 0.f;
}

void Image::SetNativeSize() { image_mesh::SetNativeSize(*this); }

void Image::OnPopulateMesh(VertexHelper& vh) {
    // Cleared first, so the return below leaves an empty mesh, not the previous one.
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    image_mesh::Source src;
    if (sprite_ && sprite_->texture()) {
        src.uv = sprite_->uv();
        src.size = sprite_->rect().size();
        src.border = sprite_->border();
    } else if (!sprite_ && mainTexture()) {
        src.size = {static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    }
    const Color32 c = ToVertexColor(color());
    // A square sprite in a 200 by 100 rectangle is drawn 100 by 100, moved 50 to the right.
    const bool keepAspect = preserve_aspect_ && (type_ == ImageType::Simple || type_ == ImageType::Filled);
    if (keepAspect) r = image_mesh::PreserveAspect(r, src.size);
    // Without a sprite there are no borders: sliced and tiled draw it whole.
    switch (type_) {
        case ImageType::Simple: image_mesh::Simple(vh, r, src, c); break;
        case ImageType::Sliced: image_mesh::Sliced(vh, r, src, c, fill_center_); break;
        case ImageType::Tiled:
            // Tiles need a source width; without one a single quad covers the rectangle.
            if (src.size.x > 0) image_mesh::Tiled(vh, r, src, c, fill_center_);
            else image_mesh::Simple(vh, r, src, c);
            break;
        case ImageType::Filled:
            image_mesh::Filled(vh, r, src, c, fill_method_, fill_amount_, fill_origin_, fill_clockwise_);
            break;
    }
}

}  // namespace engine
