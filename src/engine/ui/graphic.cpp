/*
 * Turns changes to a graphic into one deferred mesh build. The setters raise dirty flags and
 * register the graphic with CanvasUpdateRegistry; Rebuild later clears the flags, fills a
 * VertexHelper, passes it through the object's mesh modifiers and moves the result into the stored
 * mesh. AlphaAt reads that stored mesh, so it answers for the last build, not for changes still
 * pending. The tint stays out of the mesh and needs no rebuild.
 */
#include "engine/ui/graphic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/assets/texture_2d.hpp"
#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/mesh_modifier.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

// The mesh, rebuild count and dirty flags are left at their defaults, so a copy starts with an
// empty mesh and both flags set, and builds its own.
Graphic::Graphic(const Graphic& other)
    : UIBehaviour(other), ILayoutElement(other), color_(other.color_), tint_(other.tint_), raycast_target_(other.raycast_target_) {}

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetVerticesDirty() {
    // The flag is set even on an inactive graphic, which is not registered; OnEnable marks
    // everything again and registers it then.
    vertices_dirty_ = true;
    if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterGraphicForRebuild(this);
}

void Graphic::SetMaterialDirty() {
    material_dirty_ = true;
    if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterGraphicForRebuild(this);
}

void Graphic::SetLayoutDirty() {
    // Fitters on this object and groups above size themselves from the graphic.
    if (isActiveAndEnabled()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::CrossFadeColor(Color target, float, bool, bool useAlpha) {
    // Without useAlpha the alpha of the previous tint stays.
    tint_ = useAlpha ? target : Color{target.r, target.g, target.b, tint_.a};
}

void Graphic::OnEnable() { SetAllDirty(); }
// Calls the rebuilder directly, because SetLayoutDirty does nothing for a graphic that no longer
// counts as active and enabled.
void Graphic::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

void Graphic::Rebuild() {
    material_dirty_ = false;
    if (!vertices_dirty_) return;
    // Cleared before the build, so a change marked while the mesh is being filled stays marked for
    // another pass.
    vertices_dirty_ = false;
    VertexHelper vh;
    // Meshes are mostly rebuilt at about their old size (a label's text or
    // colour changed): one allocation instead of a doubling series.
    vh.Reserve(mesh_.vertices.size(), mesh_.indices.size());
    OnPopulateMesh(vh);
    if (GameObject* go = gameObject()) {
        auto components = go->Components();  // a modifier may add components
        // Modifiers run in component order, each on the output of the one before. The destroyed
        // check covers a component that an earlier modifier removed.
        for (auto& c : components) {
            auto* m = dynamic_cast<IMeshModifier*>(c.get());
            if (!m || c->IsDestroyed()) continue;
            try {
                m->ModifyMesh(vh);
            } catch (const std::exception& e) {
                // A modifier that throws is logged and the rest still run, on whatever it left in
                // the builder.
                Debug::LogException(e);
            }
        }
    }
    vh.MoveInto(mesh_);
    ++rebuild_count_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color32 c = ToVertexColor(color_);
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    // The two triangles share the diagonal from bottom-left (0) to top-right (2).
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    auto* rt = rectTransform();
    return rt && rt->ContainsWorldPoint(screenPoint);
}

namespace {
int Texel(float t, int size) {
    const float f = std::floor(t * static_cast<float>(size));
    // The range is tested before the cast, since converting NaN or an out-of-range float to int is
    // undefined. For size 4, t = 0.5 gives 2 and t = 1 gives 3, not 4.
    if (!(f > 0)) return 0;  // NaN too
    return f >= static_cast<float>(size) ? size - 1 : static_cast<int>(f);
}
}  // namespace

float Graphic::AlphaAt(Vector2 screenPoint) const {
    const Transform* tr = transform();
    if (!tr || mesh_.indices.empty()) return 0;
    const Vector3 p = tr->InverseTransformPoint({screenPoint.x, screenPoint.y, tr->position().z});
    const std::shared_ptr<Texture2D> texture = mainTexture();
    // A texture whose pixel data is smaller than its dimensions need is ignored, leaving the
    // vertex alpha alone.
    const bool textured = texture && texture->width() > 0 && texture->height() > 0 &&
                          texture->Pixels().size() >= static_cast<size_t>(texture->width()) * texture->height() * 4;
    float best = 0;
    const auto& v = mesh_.vertices;
    for (size_t i = 0; i + 2 < mesh_.indices.size(); i += 3) {
        const int ia = mesh_.indices[i], ib = mesh_.indices[i + 1], ic = mesh_.indices[i + 2];
        // Triangles with an index outside the vertex list are skipped rather than read.
        if (std::min({ia, ib, ic}) < 0 || static_cast<size_t>(std::max({ia, ib, ic})) >= v.size()) continue;
        const UIVertex &a = v[ia], &b = v[ib], &c = v[ic];
        // Barycentric weights of p; a degenerate triangle covers nothing.
        const float d = (b.position.y - c.position.y) * (a.position.x - c.position.x) +
                        (c.position.x - b.position.x) * (a.position.y - c.position.y);
        if (std::abs(d) < 1e-12f) continue;
        // For a = (0,0), b = (0,10), c = (10,10) and p = (2,6), d is -100, wa = -40 / -100 = 0.4,
        // wb = 0.4 and wc = 0.2.
        const float wa = ((b.position.y - c.position.y) * (p.x - c.position.x) +
                          (c.position.x - b.position.x) * (p.y - c.position.y)) / d;
        const float wb = ((c.position.y - a.position.y) * (p.x - c.position.x) +
                          (a.position.x - c.position.x) * (p.y - c.position.y)) / d;
        const float wc = 1 - wa - wb;
        // The small tolerance keeps a point on the edge shared by two triangles from being missed
        // by both through rounding.
        constexpr float kEdge = -1e-5f;
        if (wa < kEdge || wb < kEdge || wc < kEdge) continue;
        float alpha = (wa * a.color.a + wb * b.color.a + wc * c.color.a) / 255.f;
        if (textured) {
            const float u = wa * a.uv0.x + wb * b.uv0.x + wc * c.uv0.x;
            const float t = wa * a.uv0.y + wb * b.uv0.y + wc * c.uv0.y;
            // uv y = 1 is the texture's top row, the first in memory.
            const int x = Texel(u, texture->width());
            // In a texture 4 rows high, t = 1 gives row 0 and t = 0 gives row 3.
            const int y = texture->height() - 1 - Texel(t, texture->height());
            alpha *= texture->Pixels()[(static_cast<size_t>(y) * texture->width() + x) * 4 + 3] / 255.f;
        }
        best = std::max(best, alpha);
    }
    return best * std::clamp(tint_.a, 0.f, 1.f);
}

Canvas* Graphic::canvas() const {
    GameObject* go = gameObject();
    return go ? go->GetComponentInParent<Canvas>() : nullptr;
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    // Modifiers take effect only inside Graphic::Rebuild, so switching one on or off has to
    // request a new mesh.
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (auto* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
