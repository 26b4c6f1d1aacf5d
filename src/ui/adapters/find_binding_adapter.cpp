/*
 * Scans an object's components in order for a live binding adapter; a null or destroyed object
 * gives an empty result.
 */
#include "ui/adapters/i_binding_adapter.hpp"

namespace framework {

FoundAdapter FindBindingAdapter(const engine::GameObject* go) {
    if (!go || go->IsDestroyed()) return {};
    for (const auto& c : go->Components()) {
        if (c->IsDestroyed()) continue;
        if (auto* a = dynamic_cast<IBindingAdapter*>(c.get())) return {c, a};
    }
    return {};
}

}  // namespace framework
