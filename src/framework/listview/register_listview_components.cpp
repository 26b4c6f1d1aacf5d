/*
 * Registers ChildSizeElement with the engine's component registry under its scene name, together
 * with a reader that copies the four paddings from the serialised fields, passing 0 as the
 * fallback for each.
 */
#include "framework/listview/register_listview_components.hpp"

#include "engine/component_registry.hpp"
#include "framework/listview/child_size_element.hpp"

namespace framework::listview {

void RegisterListViewComponents() {
    engine::ComponentRegistry::Instance().Register<ChildSizeElement>(
        "ChildSizeElement", [](ChildSizeElement& c, const engine::SerializedFields& f) {
            c.paddingTop = f.Float("paddingTop", 0);
            c.paddingBottom = f.Float("paddingBottom", 0);
            c.paddingLeft = f.Float("paddingLeft", 0);
            c.paddingRight = f.Float("paddingRight", 0);
        });
}

}  // namespace framework::listview
