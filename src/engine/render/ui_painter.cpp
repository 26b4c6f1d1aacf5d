#include "engine/render/ui_painter.hpp"

#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/game_object.hpp"
#include "engine/render/rasterizer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"

namespace engine {

namespace {
uint8_t Scale(uint8_t v, float s) {
    float f = static_cast<float>(v) * s;
    return static_cast<uint8_t>(!(f > 0) ? 0 : (f >= 255 ? 255 : f + 0.5f));  // NaN: 0
}
}  // namespace

void DrawCanvas(Canvas& canvas, RenderTexture& target) {
    GameObject* root = canvas.gameObject();
    if (!root) return;
    raster::Target t{target.Pixels(), target.width(), target.height(), 0, 0, target.width(), target.height()};
    const float height = static_cast<float>(target.height());
    thread_local std::vector<raster::Vertex> verts;
    for (Graphic* g : root->GetComponentsInChildren<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        const UIMesh& mesh = g->mesh();
        if (mesh.indices.empty()) continue;
        const Color tint = g->tint();
        if (tint.a <= 0) continue;
        const Transform* tr = g->transform();
        // The graphic's local plane to target pixels: an affine map.
        Vector3 o = tr->TransformPoint({0, 0, 0});
        Vector3 ex = tr->TransformPoint({1, 0, 0}) - o;
        Vector3 ey = tr->TransformPoint({0, 1, 0}) - o;
        const bool tinted = !(tint == Color::white());
        verts.resize(mesh.vertices.size());
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const UIVertex& v = mesh.vertices[i];
            raster::Vertex& r = verts[i];
            r.x = o.x + ex.x * v.position.x + ey.x * v.position.y;
            r.y = height - (o.y + ex.y * v.position.x + ey.y * v.position.y);
            r.u = v.uv0.x;
            r.v = v.uv0.y;
            r.r = v.color.r, r.g = v.color.g, r.b = v.color.b, r.a = v.color.a;
            if (tinted) {
                r.r = Scale(r.r, tint.r), r.g = Scale(r.g, tint.g), r.b = Scale(r.b, tint.b), r.a = Scale(r.a, tint.a);
            }
        }
        raster::Texture tex;
        const raster::Texture* texp = nullptr;
        auto main = g->mainTexture();
        if (main && !main->IsDestroyed() && main->width() > 0 && main->height() > 0 &&
            main->Pixels().size() == static_cast<size_t>(main->width()) * static_cast<size_t>(main->height()) * 4) {
            tex = {main->Pixels().data(), main->width(), main->height()};
            texp = &tex;
        }
        raster::DrawTriangles(t, verts.data(), verts.size(), mesh.indices.data(), mesh.indices.size(), texp);
    }
}

}  // namespace engine
