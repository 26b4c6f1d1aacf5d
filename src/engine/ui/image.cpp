#include "engine/ui/image.hpp"

#include "engine/assets/texture_2d.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

void Image::SetTexture(std::shared_ptr<Texture2D> texture) {
    if (texture == texture_) return;
    texture_ = std::move(texture);
    SetVerticesDirty();
    SetMaterialDirty();
    SetLayoutDirty();
}

void Image::SetPreserveAspect(bool v) {
    if (v == preserve_aspect_) return;
    preserve_aspect_ = v;
    SetVerticesDirty();
}

std::shared_ptr<Texture2D> Image::mainTexture() const {
    // A released asset draws as no texture rather than freed pixels.
    return texture_ && !texture_->IsDestroyed() ? texture_ : nullptr;
}

float Image::preferredWidth() const { return mainTexture() ? static_cast<float>(texture_->width()) : 0.f; }
float Image::preferredHeight() const { return mainTexture() ? static_cast<float>(texture_->height()) : 0.f; }

void Image::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    auto tex = mainTexture();
    if (preserve_aspect_ && tex && tex->width() > 0 && tex->height() > 0 && r.width > 0 && r.height > 0) {
        float aspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r = {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
        } else {
            float h = r.width / aspect;
            r = {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
        }
    }
    Color32 c = ToVertexColor(color());
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

}  // namespace engine
