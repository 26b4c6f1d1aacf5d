#pragma once
// A content-size fitter that also tells a callback each time its rectangle
// changes size, after it has re-laid the rectangle out.
#include <functional>

#include "engine/ui/content_size_fitter.hpp"

namespace Script::Component {

class CustomContentSizeFitter : public engine::Cloneable<CustomContentSizeFitter, engine::ContentSizeFitter> {
public:
    const char* TypeName() const override { return "CustomContentSizeFitter"; }

    // Called once per size change; unset behaves as the plain fitter.
    std::function<void()> extraFunc;

    void OnRectTransformDimensionsChange() override;
};

}  // namespace Script::Component
