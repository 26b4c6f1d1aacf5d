/*
 * Scans the object's components in their stored order, passing over empty slots and destroyed
 * components.
 */
#include "framework/views/ui_view_locator.hpp"

namespace framework {

std::shared_ptr<engine::Component> ComponentKind::FindOn(const engine::GameObject& go) const {
    for (auto& c : go.Components())
        if (c && !c->IsDestroyed() && matches_(*c)) return c;
    return nullptr;
}

}  // namespace framework
