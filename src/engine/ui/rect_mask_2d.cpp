/*
 * Works out the world rectangle that clips each graphic. ClipResolver walks from an object up to
 * its topmost ancestor, then narrows the clip on the way back down by each active mask it meets,
 * caching every result. The count of enabled masks lets it skip the walk entirely when there are
 * none.
 */
#include "engine/ui/rect_mask_2d.hpp"

#include <algorithm>

#include "engine/game_object.hpp"
#include "engine/transform.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

namespace {
// Rectangles that do not meet give a zero size, not a negative one: 0..10 and 20..30 yield x 20,
// width 0.
Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
}  // namespace

namespace {
int g_active = 0;  // main thread only, as every component
}  // namespace

int RectMask2D::ActiveCount() { return g_active; }
bool ClipResolver::AnyMask() { return g_active > 0 || Mask::ActiveCount() > 0; }
void RectMask2D::OnEnable() { ++g_active; }
void RectMask2D::OnDisable() { --g_active; }

Rect RectMask2D::worldRect() const { return WorldBounds(rectTransform()); }

Rect WorldBounds(const RectTransform* rt) {
    if (!rt) return {};
    Vector3 corners[4];
    rt->GetWorldCorners(corners);
    // Rotation or a negative scale can put any corner at an extreme, so all four are compared.
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vector3& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Rect> ClipResolver::ClipOf(const GameObject* go) {
    if (!go || !AnyMask()) return std::nullopt;
    // An unclipped object is cached too, as nullopt. Entries are not refreshed, so a resolver must
    // not outlive a change to the masks or the hierarchy.
    if (auto it = clips_.find(go); it != clips_.end()) return it->second;
    const Transform* parent = go->transform() ? go->transform()->parent() : nullptr;
    // The parent's clip comes first and is cached, so siblings share a single walk up.
    std::optional<Rect> clip = ClipOf(parent ? parent->gameObject() : nullptr);
    if (const RectMask2D* mask = go->GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
        const Rect own = mask->worldRect();
        clip = clip ? Intersect(*clip, own) : own;
    }
    // A graphic mask clips its children to its rectangle too (its alpha is
    // applied when they are drawn).
    if (const Mask* mask = Mask::ActiveCount() ? go->GetComponent<Mask>() : nullptr; mask && mask->MaskEnabled()) {
        const Rect own = WorldBounds(mask->rectTransform());
        clip = clip ? Intersect(*clip, own) : own;
    }
    clips_.emplace(go, clip);
    return clip;
}

std::optional<Rect> ClipResolver::ClipOf(const Graphic& g) {
    if (!AnyMask()) return std::nullopt;
    const auto* maskable = dynamic_cast<const MaskableGraphic*>(&g);
    // A graphic with maskable off escapes the clip even below an active mask.
    if (!maskable || !maskable->maskable) return std::nullopt;
    return ClipOf(g.gameObject());
}

}  // namespace engine
