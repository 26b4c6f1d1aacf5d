#include "ui/adapters/list_view_binding_adapter.hpp"

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/reference_map.hpp"

namespace framework {

namespace {
ILog& AdapterLog() {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.ListViewBindingAdapter");
    return *logger;
}
}  // namespace

ListViewBindingAdapter::ListViewBindingAdapter()
    : items_([this](INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e) {
          OnCollectionChanged(sender, e);
      }) {}

ListViewBindingAdapter::ListViewBindingAdapter(const ListViewBindingAdapter& other)
    : Base(other), IBindingAdapter(other), items_([this](INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e) {
          OnCollectionChanged(sender, e);
      }) {}

void ListViewBindingAdapter::RemapReferences(const engine::ReferenceMap& map) {
    Base::RemapReferences(map);
    _Params.content = map.Map(_Params.content);
    _Params.itemPrefab = map.Map(_Params.itemPrefab);
}

void ListViewBindingAdapter::SetItems(std::shared_ptr<IList> items) {
    if (items_.Set(std::move(items))) OnItemsChanged();
}

void ListViewBindingAdapter::OnItemsChanged() {
    if (IsInitialized()) ResetCount(*this, items_.Count(), _Params.Flags());
}

void ListViewBindingAdapter::OnInitialized() {
    Base::OnInitialized();
    ResetCount(*this, items_.Count(), _Params.Flags());
}

void ListViewBindingAdapter::OnDestroy() {
    Base::OnDestroy();
    items_.Close();
}

void ListViewBindingAdapter::OnCollectionChanged(INotifyCollectionChanged&, const NotifyCollectionChangedEventArgs& e) {
    // The announcement comes from whoever changed the list: a failure here
    // is logged rather than thrown into their call.
    try {
        ApplyCollectionChange(*this, items_.Count(), _Params.Flags(), e, AdapterLog());
    } catch (const std::exception& ex) {
        engine::Debug::LogException(ex);
    }
}

std::shared_ptr<ListItemViewHolder> ListViewBindingAdapter::CreateViewsHolder(int itemIndex) {
    auto prefab = engine::Alive(_Params.itemPrefab);
    if (!prefab) throw engine::InvalidOperationException("The ListViewBindingAdapter has no item template.");
    auto holder = std::make_shared<ListItemViewHolder>();
    holder->Init(*prefab, contentPanel(), itemIndex, false, true);
    return holder;
}

void ListViewBindingAdapter::UpdateViewsHolder(ListItemViewHolder& newOrRecycled) {
    newOrRecycled.UpdateDataContext(items_.At(newOrRecycled.ItemIndex));
    ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

void ListViewBindingAdapter::OnItemIndexChangedDueInsertOrRemove(ListItemViewHolder& holder, int oldIndex,
                                                                 bool wasInsert, int removeOrInsertIndex) {
    Base::OnItemIndexChangedDueInsertOrRemove(holder, oldIndex, wasInsert, removeOrInsertIndex);
    holder.UpdateDataContext(items_.At(holder.ItemIndex));
    ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

}  // namespace framework
