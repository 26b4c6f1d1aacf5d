#pragma once
// A layout source for item roots whose content sits on a child: it draws
// nothing and prefers the size of the largest graphic among its object's
// direct children plus padding. A content-size fitter on the same object
// then sizes the row to its child's text.
#include "engine/ui/graphic.hpp"

namespace framework::listview {

class ChildSizeElement : public engine::Cloneable<ChildSizeElement, engine::Graphic> {
public:
    ChildSizeElement() { SetRaycastTarget(false); }
    const char* TypeName() const override { return "ChildSizeElement"; }
    float paddingTop = 0;
    float paddingBottom = 0;
    float paddingLeft = 0;
    float paddingRight = 0;

    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;
    // Its mesh is empty at every size: nothing to rebuild when it resizes
    // (lists resize their rows all the time).
    void OnRectTransformDimensionsChange() override {}
};

}  // namespace framework::listview
