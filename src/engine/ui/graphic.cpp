#include "engine/ui/graphic.hpp"

#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/layout_rebuilder.hpp"
#include "engine/ui/mesh_modifier.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

Graphic::Graphic(const Graphic& other)
    : UIBehaviour(other), ILayoutElement(other), color_(other.color_), tint_(other.tint_), raycast_target_(other.raycast_target_) {}

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

void Graphic::SetVerticesDirty() {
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
    tint_ = useAlpha ? target : Color{target.r, target.g, target.b, tint_.a};
}

void Graphic::OnEnable() { SetAllDirty(); }
void Graphic::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

void Graphic::Rebuild() {
    material_dirty_ = false;
    if (!vertices_dirty_) return;
    vertices_dirty_ = false;
    VertexHelper vh;
    // Meshes are mostly rebuilt at about their old size (a label's text or
    // colour changed): one allocation instead of a doubling series.
    vh.Reserve(mesh_.vertices.size(), mesh_.indices.size());
    OnPopulateMesh(vh);
    if (GameObject* go = gameObject()) {
        auto components = go->Components();  // a modifier may add components
        for (auto& c : components) {
            auto* m = dynamic_cast<IMeshModifier*>(c.get());
            if (!m || c->IsDestroyed()) continue;
            try {
                m->ModifyMesh(vh);
            } catch (const std::exception& e) {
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
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    auto* rt = rectTransform();
    return rt && rt->ContainsWorldPoint(screenPoint);
}

Canvas* Graphic::canvas() const {
    GameObject* go = gameObject();
    return go ? go->GetComponentInParent<Canvas>() : nullptr;
}

Graphic* BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (auto* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (auto* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
