/*
 * Extends the stock fitter's size-change handler with an optional callback, run last.
 */
#include "ui/custom_content_size_fitter.hpp"

namespace Script::Component {

void CustomContentSizeFitter::OnRectTransformDimensionsChange() {
    ContentSizeFitter::OnRectTransformDimensionsChange();
    if (extraFunc) extraFunc();
}

}  // namespace Script::Component
