#include "engine/ui/canvas_group.hpp"

#include "engine/game_object.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {
int g_active = 0;  // main thread only, as every component
}  // namespace

int CanvasGroup::ActiveCount() { return g_active; }
void CanvasGroup::OnEnable() { ++g_active; }
void CanvasGroup::OnDisable() { --g_active; }

float CanvasGroup::AlphaOf(const GameObject* go) {
    float alpha = 1;
    if (g_active == 0) return alpha;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        const GameObject* owner = t->gameObject();
        if (!owner) break;
        for (auto& c : owner->Components())
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->isActiveAndEnabled())
                alpha *= group->alpha();
    }
    return alpha;
}

}  // namespace engine
