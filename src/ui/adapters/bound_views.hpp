#pragma once
// What a row or cell holder fills: the user-interface view and the nested
// adapter found on its item view, both looked up once when the holder's
// views are collected, and the rule by which an element reaches them.
#include <memory>

#include "framework/log_factory.hpp"
#include "framework/views/ui_view.hpp"
#include "ui/adapters/i_binding_adapter.hpp"

namespace framework {

class BoundViews {
public:
    // Looks on `first`, then (for what `first` lacks) on `second`.
    void Collect(const engine::GameObject* first, const engine::GameObject* second = nullptr);
    // None once destroyed.
    UIView* view() const { return engine::Alive(view_).get(); }
    IBindingAdapter* bindingAdapter() const { return engine::Alive(adapter_component_) ? adapter_ : nullptr; }
    bool Empty() const { return !view() && !bindingAdapter(); }
    // Warns on `log`, naming the item `root` of the `listKind`, when
    // nothing was found.
    void WarnIfEmpty(const char* listKind, const engine::GameObject* root, ILog& log) const;

    // The element becomes the view's data context; a nested adapter shows it
    // when it is a list, else EMPTY_LIST (warning on `log` when the element
    // is something other than none).
    void Apply(const ObjectRef& dataContext, const std::shared_ptr<IList>& emptyList, ILog& log) const;

private:
    std::weak_ptr<UIView> view_;
    std::weak_ptr<engine::Component> adapter_component_;
    IBindingAdapter* adapter_ = nullptr;
};

}  // namespace framework
