#pragma once
// What row and cell holders share: the views their item view carries
// (BoundViews) and the rule by which the element shown reaches them.
// HolderBase is the recycling list's holder kind; Derived, the holder's own
// class, gives the static log() and EMPTY_LIST.
#include "ui/adapters/bound_views.hpp"

namespace framework {

template <class Derived, class HolderBase>
class BoundViewsHolder : public HolderBase {
public:
    // None once destroyed.
    UIView* view() const { return views_.view(); }
    IBindingAdapter* bindingAdapter() const { return views_.bindingAdapter(); }

    // The element reaches the view (as data context) and the nested adapter
    // (as its Items). Subclasses may fill more.
    virtual void UpdateDataContext(const ObjectRef& dataContext) {
        views_.Apply(dataContext, Derived::EMPTY_LIST, Derived::log());
    }

protected:
    // Looks the views up on `first`, then on `second`, warning when neither
    // has any; `listKind` names the list in the warning.
    void CollectBoundViews(const char* listKind, const engine::GameObject* first,
                           const engine::GameObject* second = nullptr) {
        views_.Collect(first, second);
        views_.WarnIfEmpty(listKind, first, Derived::log());
    }

private:
    BoundViews views_;
};

}  // namespace framework
