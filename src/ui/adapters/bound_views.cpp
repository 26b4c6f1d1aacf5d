/*
 * Finds the view and nested adapter of a list item, then passes each shown element to them. Both
 * are held weakly, so a destroyed one is skipped rather than used.
 */
#include "ui/adapters/bound_views.hpp"

#include <string>

#include "framework/composite_format.hpp"

namespace framework {

void BoundViews::Collect(const engine::GameObject* first, const engine::GameObject* second) {
    view_.reset();
    adapter_component_.reset();
    adapter_ = nullptr;
    // View and adapter are searched separately, so the view may come from `first` and the adapter
    // from `second`.
    std::shared_ptr<UIView> v = first ? first->GetComponentShared<UIView>() : nullptr;
    if (!v && second) v = second->GetComponentShared<UIView>();
    view_ = v;
    FoundAdapter a = FindBindingAdapter(first);
    if (!a.adapter) a = FindBindingAdapter(second);
    adapter_component_ = a.component;
    adapter_ = a.adapter;
}

void BoundViews::WarnIfEmpty(const char* listKind, const engine::GameObject* root, ILog& log) const {
    if (!Empty() || !log.IsWarnEnabled()) return;
    log.Warn(CompositeFormat(std::string("The ") + listKind + "'s Item named '{0}' is missing view script.",
                             {root ? root->Name() : std::string()}));
}

void BoundViews::Apply(const ObjectRef& dataContext, const std::shared_ptr<IList>& emptyList, ILog& log) const {
    if (auto* v = view()) v->SetDataContext(dataContext);
    // The view's subscribers may have destroyed the nested adapter.
    auto* nested = bindingAdapter();
    if (!nested) return;
    if (auto list = dataContext.As<IList>()) {
        nested->SetItems(std::move(list));
        return;
    }
    // Replaces the list left from the previous element, so a reused row does not keep showing it.
    // An empty data context does this without a warning.
    nested->SetItems(emptyList);
    if (dataContext && log.IsWarnEnabled()) log.Warn("The DataContext must be a list object.");
}

}  // namespace framework
