/*
 * Finds the outermost canvas of a nested tree, fits a root screen-space canvas to a pixel size,
 * and lists the active roots in sorted order. LayoutFor takes its scale from an enabled
 * CanvasScaler on the same object, and OnEnable calls it for overlay canvases with the current
 * screen size.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>

#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/reference_map.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas_scaler.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

bool Canvas::isRootCanvas() const {
    const Transform* t = transform();
    for (t = t ? t->parent() : nullptr; t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Starts at this object and keeps overwriting root on the way up, so the outermost canvas
    // wins, enabled or not.
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::LayoutFor(int width, int height) {
    auto* rt = rectTransform();
    if (!rt || !isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    // Each setter runs only on a difference, so laying out again for an unchanged target writes
    // nothing.
    if (!(rt->pivot() == Vector2{0.5f, 0.5f})) rt->SetPivot({0.5f, 0.5f});
    Vector2 pixels{static_cast<float>(std::max(width, 0)), static_cast<float>(std::max(height, 0))};
    // A scaler lays the canvas out in its units: fewer of them, each larger.
    const CanvasScaler* scaler = GetComponent<CanvasScaler>();
    float s = scaler && scaler->isActiveAndEnabled() ? scaler->ScaleFactorFor(width, height) : 1;
    // At 1600 by 1200 pixels and s = 2 the size is 800 by 600 units, scaled by 2 and placed at
    // (800, 600).
    Vector2 size = pixels / s;
    if (!(rt->sizeDelta() == size)) rt->SetSizeDelta(size);
    if (!(rt->anchoredPosition() == pixels * 0.5f)) rt->SetAnchoredPosition(pixels * 0.5f);
    if (!(rt->localScale() == Vector3{s, s, s})) rt->SetLocalScale({s, s, s});
}

void Canvas::OnEnable() {
    if (renderMode == RenderMode::ScreenSpaceOverlay) LayoutFor(Screen::width(), Screen::height());
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    Engine* eng = Engine::Current();
    if (!eng) return out;
    for (auto& scene : eng->Scenes())
        for (auto& root : scene->Roots())
            for (auto* c : root->GetComponentsInChildren<Canvas>())
                if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::RemapReferences(const ReferenceMap& map) { worldCamera = map.Map(worldCamera); }

}  // namespace engine
