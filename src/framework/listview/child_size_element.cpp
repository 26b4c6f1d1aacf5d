/*
 * Both preferred sizes come from one scan, which takes the largest measure among the enabled
 * graphics on active direct children; the padding of that axis is added afterwards.
 */
#include "framework/listview/child_size_element.hpp"

#include <algorithm>

#include "engine/game_object.hpp"
#include "engine/ui/vertex_helper.hpp"

namespace framework::listview {

namespace {
template <class F>
float Largest(const engine::GameObject* go, F measure) {
    // Starting at zero means that a missing object, or one without a usable graphic, leaves the
    // padding alone as the preferred size.
    float best = 0;
    if (!go) return best;
    for (auto& child : go->transform()->Children()) {
        if (!child->activeSelf()) continue;
        for (auto* g : child->GetComponents<engine::Graphic>())
            if (g->enabled()) best = std::max(best, measure(*g));
    }
    return best;
}
}  // namespace

float ChildSizeElement::preferredWidth() const {
    return Largest(gameObject(), [](const engine::Graphic& g) { return g.preferredWidth(); }) + paddingLeft +
           paddingRight;
}

float ChildSizeElement::preferredHeight() const {
    return Largest(gameObject(), [](const engine::Graphic& g) { return g.preferredHeight(); }) + paddingTop +
           paddingBottom;
}

void ChildSizeElement::OnPopulateMesh(engine::VertexHelper& vh) { vh.Clear(); }

}  // namespace framework::listview
