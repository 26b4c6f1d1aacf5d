/*
 * Passes changes of the element's settings on to the layout rebuilder.
 */
#include "engine/ui/layout_element.hpp"

#include "engine/ui/layout_rebuilder.hpp"

namespace engine {

void LayoutElement::SetDirty() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

}  // namespace engine
