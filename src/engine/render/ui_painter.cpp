#include "engine/render/ui_painter.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/game_object.hpp"
#include "engine/render/rasterizer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/mask.hpp"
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

namespace {

// One graphic's mesh in target pixels (its tint applied) and its texture,
// ready for the rasteriser; `bounds` is the pixel box its vertices span.
struct PreparedMesh {
    const UIMesh* mesh = nullptr;
    raster::Texture texture;
    bool textured = false;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Fills the shared vertex buffer; false when there is nothing to draw.
bool Prepare(const Graphic& g, int targetHeight, std::vector<raster::Vertex>& verts, PreparedMesh& out) {
    const UIMesh& mesh = g.mesh();
    if (mesh.indices.empty()) return false;
    Color tint = g.tint();
    // Canvas groups fade what they hold at draw time, as a tint's alpha.
    if (CanvasGroup::ActiveCount() > 0) tint.a *= CanvasGroup::AlphaOf(g.gameObject());
    if (tint.a <= 0) return false;
    const float height = static_cast<float>(targetHeight);
    const Transform* tr = g.transform();
    // The graphic's local plane to target pixels: an affine map.
    Vector3 o = tr->TransformPoint({0, 0, 0});
    Vector3 ex = tr->TransformPoint({1, 0, 0}) - o;
    Vector3 ey = tr->TransformPoint({0, 1, 0}) - o;
    // A label whose rectangle sits half a pixel off (an odd height under a
    // centred pivot) would sample its glyphs at their edges, and a glyph
    // one pixel tall (a hyphen) would vanish: at scale 1 its origin goes to
    // a whole pixel, so each glyph bitmap maps one to one.
    constexpr float kEps = 1e-4f;
    if (g.alignsToPixels() && std::abs(ex.x - 1) < kEps && std::abs(ex.y) < kEps && std::abs(ey.x) < kEps &&
        std::abs(ey.y - 1) < kEps) {
        o.x = std::round(o.x);
        o.y = std::round(o.y);
    }
    const bool tinted = !(tint == Color::white());
    verts.resize(mesh.vertices.size());
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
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
        if (i == 0) minX = maxX = r.x, minY = maxY = r.y;
        minX = std::min(minX, r.x), maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y), maxY = std::max(maxY, r.y);
    }
    // Whole pixels around the span, kept within ±2^24 like the rasteriser's
    // positions (NaN: the whole target).
    auto floorPx = [](float v) { return !(v > -16777216.f) ? -16777216 : v > 16777216.f ? 16777216 : static_cast<int>(std::floor(v)); };
    auto ceilPx = [](float v) { return !(v < 16777216.f) ? 16777216 : v < -16777216.f ? -16777216 : static_cast<int>(std::ceil(v)); };
    out.x0 = floorPx(minX), out.y0 = floorPx(minY), out.x1 = ceilPx(maxX) + 1, out.y1 = ceilPx(maxY) + 1;
    out.mesh = &mesh;
    out.textured = false;
    auto main = g.mainTexture();
    if (main && !main->IsDestroyed() && main->width() > 0 && main->height() > 0 &&
        main->Pixels().size() == static_cast<size_t>(main->width()) * static_cast<size_t>(main->height()) * 4) {
        out.texture = {main->Pixels().data(), main->width(), main->height()};
        out.textured = true;
    }
    return true;
}

void Rasterise(const raster::Target& t, const std::vector<raster::Vertex>& verts, const PreparedMesh& m) {
    raster::DrawTriangles(t, verts.data(), verts.size(), m.mesh->indices.data(), m.mesh->indices.size(),
                          m.textured ? &m.texture : nullptr);
}

// Draws one graphic's mesh into `t`. Returns false when there was nothing to draw.
bool DrawGraphic(const Graphic& g, const raster::Target& t) {
    if (t.clipX0 >= t.clipX1 || t.clipY0 >= t.clipY1) return false;
    thread_local std::vector<raster::Vertex> verts;
    PreparedMesh m;
    if (!Prepare(g, t.height, verts, m)) return false;
    Rasterise(t, verts, m);
    return true;
}

// The coverage of graphic masks over a region of the target: one byte per
// pixel of the clip rectangle, the product of every mask above.
struct Coverage {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint8_t> alpha;
};

// Draws through graphic masks: each mask's graphic is drawn once into a
// scratch layer and its alpha kept as the coverage of what lies below it; a
// masked graphic is drawn into the scratch layer and blended through that
// coverage. Objects are looked up once per frame.
class MaskLayers {
public:
    MaskLayers(const raster::Target& full, ClipResolver& clips) : full_(full), clips_(clips) {}

    // The coverage that applies to graphics on `go`: the masks strictly above it.
    const Coverage* For(const GameObject* go) {
        const Transform* parent = go && go->transform() ? go->transform()->parent() : nullptr;
        return Below(parent ? parent->gameObject() : nullptr);
    }

    void DrawMasked(const Graphic& g, const raster::Target& clipped, const Coverage& cov) {
        thread_local std::vector<raster::Vertex> verts;
        PreparedMesh m;
        if (!Prepare(g, full_.height, verts, m)) return;
        // Only the pixels the graphic can touch are cleared and blended, so
        // many small graphics under one large mask stay cheap.
        raster::Target t = clipped;
        t.clipX0 = std::max({t.clipX0, cov.x0, m.x0}), t.clipX1 = std::min({t.clipX1, cov.x1, m.x1});
        t.clipY0 = std::max({t.clipY0, cov.y0, m.y0}), t.clipY1 = std::min({t.clipY1, cov.y1, m.y1});
        if (t.clipX0 >= t.clipX1 || t.clipY0 >= t.clipY1) return;
        raster::Target layer = Scratch(t);
        Rasterise(layer, verts, m);
        const size_t stride = static_cast<size_t>(cov.x1 - cov.x0);
        const uint8_t* alpha = cov.alpha.data() + static_cast<size_t>(t.clipY0 - cov.y0) * stride + (t.clipX0 - cov.x0);
        raster::CompositeMasked(t, scratch_.data(), alpha, stride);
    }

private:
    // The coverage for graphics below `go` (its own mask, then those above).
    const Coverage* Below(const GameObject* go) {
        if (!go) return nullptr;
        if (auto it = below_.find(go); it != below_.end()) return it->second;
        const Transform* parent = go->transform() ? go->transform()->parent() : nullptr;
        const Coverage* above = Below(parent ? parent->gameObject() : nullptr);
        const Mask* mask = go->GetComponent<Mask>();
        if (!mask || !mask->MaskEnabled()) {
            below_.emplace(go, above);
            return above;
        }
        auto* cov = owned_.emplace_back(std::make_unique<Coverage>()).get();
        // The mask's own rectangle (and the rectangle clips above it) bound it.
        const std::optional<Rect> clip = clips_.ClipOf(go);
        raster::Target t = clip ? Clipped(full_, *clip) : full_;
        if (above) {
            t.clipX0 = std::max(t.clipX0, above->x0), t.clipX1 = std::min(t.clipX1, above->x1);
            t.clipY0 = std::max(t.clipY0, above->y0), t.clipY1 = std::min(t.clipY1, above->y1);
        }
        if (t.clipX0 < t.clipX1 && t.clipY0 < t.clipY1) {
            cov->x0 = t.clipX0, cov->x1 = t.clipX1, cov->y0 = t.clipY0, cov->y1 = t.clipY1;
            const size_t w = static_cast<size_t>(cov->x1 - cov->x0);
            cov->alpha.assign(w * static_cast<size_t>(cov->y1 - cov->y0), 0);
            raster::Target layer = Scratch(t);
            DrawGraphic(*mask->graphic(), layer);
            for (int y = cov->y0; y < cov->y1; ++y) {
                const uint32_t* src = scratch_.data() + static_cast<size_t>(y) * static_cast<size_t>(full_.width);
                uint8_t* dst = cov->alpha.data() + static_cast<size_t>(y - cov->y0) * w;
                for (int x = cov->x0; x < cov->x1; ++x) {
                    uint32_t a = src[x] >> 24;
                    if (above) {
                        const uint32_t b = above->alpha[static_cast<size_t>(y - above->y0) *
                                                            static_cast<size_t>(above->x1 - above->x0) +
                                                        static_cast<size_t>(x - above->x0)];
                        a = (a * b + 127) / 255;
                    }
                    dst[x - cov->x0] = static_cast<uint8_t>(a);
                }
            }
        }
        below_.emplace(go, cov);
        return cov;
    }

    // The scratch layer (the target's size) cleared inside t's clip, as a target.
    raster::Target Scratch(const raster::Target& t) {
        const size_t w = static_cast<size_t>(full_.width);
        scratch_.resize(w * static_cast<size_t>(full_.height));
        for (int y = t.clipY0; y < t.clipY1; ++y)
            std::fill_n(scratch_.data() + static_cast<size_t>(y) * w + t.clipX0, t.clipX1 - t.clipX0, 0u);
        raster::Target layer = t;
        layer.pixels = scratch_.data();
        return layer;
    }

    raster::Target full_;
    ClipResolver& clips_;
    std::unordered_map<const GameObject*, const Coverage*> below_;
    std::vector<std::unique_ptr<Coverage>> owned_;
    // Kept between frames: a layer of the target's size is made once.
    static thread_local std::vector<uint32_t> scratch_;
};

thread_local std::vector<uint32_t> MaskLayers::scratch_;

}  // namespace

void DrawCanvas(Canvas& canvas, RenderTexture& target) {
    GameObject* root = canvas.gameObject();
    if (!root) return;
    const raster::Target full{target.Pixels(), target.width(), target.height(), 0, 0, target.width(), target.height()};
    ClipResolver clips;
    std::optional<MaskLayers> masks;
    if (Mask::ActiveCount() > 0) masks.emplace(full, clips);
    for (Graphic* g : root->GetComponentsInChildren<Graphic>()) {
        if (!g->isActiveAndEnabled()) continue;
        if (g->mesh().indices.empty()) continue;
        if (masks) {
            // The graphic of a mask may be only its shape.
            if (const Mask* own = g->gameObject()->GetComponent<Mask>();
                own && own->MaskEnabled() && !own->showMaskGraphic() && own->graphic() == g)
                continue;
        }
        const std::optional<Rect> clip = clips.ClipOf(*g);
        const raster::Target t = clip ? Clipped(full, *clip) : full;
        if (t.clipX0 >= t.clipX1 || t.clipY0 >= t.clipY1) continue;
        const auto* maskable = dynamic_cast<const MaskableGraphic*>(g);
        if (masks && maskable && maskable->maskable) {
            if (const Coverage* cov = masks->For(g->gameObject())) {
                masks->DrawMasked(*g, t, *cov);
                continue;
            }
        }
        DrawGraphic(*g, t);
    }
}

}  // namespace engine
