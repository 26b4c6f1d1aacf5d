#pragma once
// Overrides the layout sizes of its object (-1 leaves a size to the other
// elements there, such as a label's preferred size), or takes the object
// out of its parent's group (ignoreLayout). It has priority 1, above the
// graphics' 0.
#include "engine/ui/layout_interfaces.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace engine {

class LayoutElement : public Cloneable<LayoutElement, UIBehaviour>, public ILayoutElement {
public:
    const char* TypeName() const override { return "LayoutElement"; }
    ILayoutElement* AsLayoutElement() override { return this; }

    bool ignoreLayout() const override { return ignore_; }
    void SetIgnoreLayout(bool v) { Set(ignore_, v); }
    float minWidth() const override { return min_[0]; }
    void SetMinWidth(float v) { Set(min_[0], v); }
    float minHeight() const override { return min_[1]; }
    void SetMinHeight(float v) { Set(min_[1], v); }
    float preferredWidth() const override { return preferred_[0]; }
    void SetPreferredWidth(float v) { Set(preferred_[0], v); }
    float preferredHeight() const override { return preferred_[1]; }
    void SetPreferredHeight(float v) { Set(preferred_[1], v); }
    float flexibleWidth() const override { return flexible_[0]; }
    void SetFlexibleWidth(float v) { Set(flexible_[0], v); }
    float flexibleHeight() const override { return flexible_[1]; }
    void SetFlexibleHeight(float v) { Set(flexible_[1], v); }
    int layoutPriority() const override { return priority_; }
    void SetLayoutPriority(int v) { Set(priority_, v); }

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void SetDirty();
    template <class T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        SetDirty();
    }
    bool ignore_ = false;
    float min_[2] = {-1, -1};
    float preferred_[2] = {-1, -1};
    float flexible_[2] = {-1, -1};
    int priority_ = 1;
};

}  // namespace engine
