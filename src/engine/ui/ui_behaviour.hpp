#pragma once
// The base of user-interface components: told when their rectangle changes size.
#include "engine/component.hpp"

namespace engine {

class ILayoutController;
class ILayoutElement;
class RectTransform;

class UIBehaviour : public Behaviour {
public:
    UIBehaviour() = default;
    UIBehaviour(const UIBehaviour& other) = default;
    const char* TypeName() const override { return "UIBehaviour"; }

    // The object's rectangle changed size (only while active and enabled).
    virtual void OnRectTransformDimensionsChange() {}
    bool IsActive() const { return isActiveAndEnabled(); }
    // The object's RectTransform, or null on a plain transform.
    RectTransform* rectTransform() const;
    // Layout roles (null: none). A rebuild asks every component of every
    // object it visits; a virtual call is far cheaper there than a cast.
    virtual ILayoutElement* AsLayoutElement() { return nullptr; }
    virtual ILayoutController* AsLayoutController() { return nullptr; }
};

}  // namespace engine
