#include "engine/render/ui_painter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/game_object.hpp"
#include "engine/render/rasterizer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_mask_2d.hpp"

namespace engine {

namespace {
uint8_t Scale(uint8_t v, float s) {
    float f = static_cast<float>(v) * s;
    return static_cast<uint8_t>(!(f > 0) ? 0 : (f >= 255 ? 255 : f + 0.5f));  // NaN: 0
}

// The pixels whose centres lie in [lo, hi), clamped to [0, limit].
void PixelSpan(float lo, float hi, int limit, int& first, int& end) {
    auto edge = [limit](float v) {
        if (!(v > 0)) return 0;  // NaN too
        return v >= static_cast<float>(limit) ? limit : static_cast<int>(std::ceil(v - 0.5f));
    };
    first = edge(lo);
    end = std::max(first, edge(hi));
}

// The target with its clip narrowed to a mask's world rectangle (y up).
raster::Target Clipped(const raster::Target& full, const Rect& world) {
    raster::Target t = full;
    PixelSpan(world.xMin(), world.xMax(), full.width, t.clipX0, t.clipX1);
    const float h = static_cast<float>(full.height);
    PixelSpan(h - world.yMax(), h - world.yMin(), full.height, t.clipY0, t.clipY1);
    return t;
}
}  // namespace

void DrawCanvas(Canvas& canvas, RenderTexture& target) {
    GameObject* root = canvas.gameObject();
    if (!root) return;
    const raster::Target full{target.Pixels(), target.width(), target.height(), 0, 0, target.width(), target.height()};
    const float height = static_cast<float>(target.height());
    thread_local std::vector<raster::Vertex> verts;
    ClipResolver clips;
    for (Graphic* g : root->GetComponentsInChildren<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        const UIMesh& mesh = g->mesh();
        if (mesh.indices.empty()) continue;
        Color tint = g->tint();
        // Canvas groups fade what they hold at draw time, as a tint's alpha.
        if (CanvasGroup::ActiveCount() > 0) tint.a *= CanvasGroup::AlphaOf(g->gameObject());
        if (tint.a <= 0) continue;
        const std::optional<Rect> clip = clips.ClipOf(*g);
        const raster::Target t = clip ? Clipped(full, *clip) : full;
        if (t.clipX0 >= t.clipX1 || t.clipY0 >= t.clipY1) continue;
        const Transform* tr = g->transform();
        // The graphic's local plane to target pixels: an affine map.
        Vector3 o = tr->TransformPoint({0, 0, 0});
        Vector3 ex = tr->TransformPoint({1, 0, 0}) - o;
        Vector3 ey = tr->TransformPoint({0, 1, 0}) - o;
        // A label whose rectangle sits half a pixel off (an odd height under a
        // centred pivot) would sample its glyphs at their edges, and a glyph
        // one pixel tall (a hyphen) would vanish: at scale 1 its origin goes to
        // a whole pixel, so each glyph bitmap maps one to one.
        constexpr float kEps = 1e-4f;
        if (g->alignsToPixels() && std::abs(ex.x - 1) < kEps && std::abs(ex.y) < kEps && std::abs(ey.x) < kEps &&
            std::abs(ey.y - 1) < kEps) {
            o.x = std::round(o.x);
            o.y = std::round(o.y);
        }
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
