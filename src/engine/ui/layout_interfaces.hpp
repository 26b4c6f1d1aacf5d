#pragma once
// The contracts of automatic layout. Layout elements report the sizes they
// need (minimum, preferred, flexible share of the surplus) per axis; layout
// controllers (groups, fitters) set rectangle sizes from them. A rebuild
// first asks the elements of a subtree bottom-up, then lets the controllers
// set sizes top-down, width before height (a label's height may depend on
// the width it was given). Components take part through
// UIBehaviour::AsLayoutElement / AsLayoutController.
#include "engine/ui/canvas_update_registry.hpp"

namespace engine {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    // -1: no opinion on that size.
    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // Among the elements of one object, the highest priority with an opinion wins.
    virtual int layoutPriority() const { return 0; }
    // Whether the parent's group should leave the object out.
    virtual bool ignoreLayout() const { return false; }
};

// Controllers that size their own rectangle (fitters) run before the
// controllers that size their children (groups) on the same object.
class ILayoutSelfController : public ILayoutController {};
class ILayoutGroup : public ILayoutController {};

}  // namespace engine
