/*
 * Shows a texture by passing the rectangle and the uvRect's corners to the shared image mesh code.
 * The same texture and uvRect give the preferred size that layout reads.
 */
#include "engine/ui/raw_image.hpp"

#include <cmath>

#include "engine/assets/texture_2d.hpp"
#include "engine/ui/image_mesh.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

void RawImage::SetTexture(std::shared_ptr<Texture2D> texture) {
    if (texture == texture_) return;
    texture_ = std::move(texture);
    SetAllDirty();
}

void RawImage::SetUvRect(Rect r) {
    // NaN would reach the rasteriser as texture coordinates; it reads them as 0.
    if (r == uv_rect_) return;
    uv_rect_ = r;
    SetVerticesDirty();
}

// A destroyed texture reads as null, which also makes both preferred sizes 0.
std::shared_ptr<Texture2D> RawImage::mainTexture() const {
    return texture_ && !texture_->IsDestroyed() ? texture_ : nullptr;
}

// A negative uvRect width still gives a positive size: 256 pixels times -0.5 prefers 128.
float RawImage::preferredWidth() const {
    return mainTexture() ? static_cast<float>(texture_->width()) * std::fabs(uv_rect_.width) : 0.f;
}
float RawImage::preferredHeight() const {
    return mainTexture() ? static_cast<float>(texture_->height()) * std::fabs(uv_rect_.height) : 0.f;
}

void RawImage::SetNativeSize() { image_mesh::SetNativeSize(*this); }

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    image_mesh::Source src;
    // Turns position and size into two corners: (0.5, 0, 0.5, 1) becomes 0.5, 0, 1, 1.
    src.uv = {uv_rect_.xMin(), uv_rect_.yMin(), uv_rect_.xMax(), uv_rect_.yMax()};
    image_mesh::Simple(vh, rt->rect(), src, ToVertexColor(color()));
}

}  // namespace engine
