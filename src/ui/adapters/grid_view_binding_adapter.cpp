#include "ui/adapters/grid_view_binding_adapter.hpp"

#include "engine/debug.hpp"
#include "engine/reference_map.hpp"

namespace framework {

namespace {
ILog& AdapterLog() {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.GridViewBindingAdapter");
    return *logger;
}
}  // namespace

GridViewBindingAdapter::GridViewBindingAdapter()
    : items_([this](INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e) {
          OnCollectionChanged(sender, e);
      }) {}

GridViewBindingAdapter::GridViewBindingAdapter(const GridViewBindingAdapter& other)
    : Base(other), IBindingAdapter(other), items_([this](INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e) {
          OnCollectionChanged(sender, e);
      }) {}

void GridViewBindingAdapter::RemapReferences(const engine::ReferenceMap& map) {
    Base::RemapReferences(map);
    _Params.content = map.Map(_Params.content);
    _Params.cellPrefab = map.Map(_Params.cellPrefab);
}

void GridViewBindingAdapter::SetItems(std::shared_ptr<IList> items) {
    if (items_.Set(std::move(items))) OnItemsChanged();
}

void GridViewBindingAdapter::OnItemsChanged() {
    if (IsInitialized()) ResetCount(*this, items_.Count(), _Params.Flags());
}

void GridViewBindingAdapter::OnInitialized() {
    Base::OnInitialized();
    ResetCount(*this, items_.Count(), _Params.Flags());
}

void GridViewBindingAdapter::OnDestroy() {
    Base::OnDestroy();
    items_.Close();
}

void GridViewBindingAdapter::OnCollectionChanged(INotifyCollectionChanged&, const NotifyCollectionChangedEventArgs& e) {
    try {
        ApplyCollectionChange(*this, items_.Count(), _Params.Flags(), e, AdapterLog());
    } catch (const std::exception& ex) {
        engine::Debug::LogException(ex);
    }
}

void GridViewBindingAdapter::UpdateCellViewsHolder(GridCellViewHolder& holder) {
    holder.UpdateDataContext(items_.At(holder.ItemIndex));
}

}  // namespace framework
