/*
 * Creates row holders from the item template and binds them by index whenever a row is filled or
 * shifted. Both paths fetch the element through ItemAt with the holder's current ItemIndex, then
 * schedule a twin pass for visibility.
 */
#include "ui/adapters/list_view_binding_adapter.hpp"

#include "engine/exceptions.hpp"

namespace framework {

ILog& ListViewBindingAdapter::AdapterLog() const {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.ListViewBindingAdapter");
    return *logger;
}

std::shared_ptr<ListItemViewHolder> ListViewBindingAdapter::CreateViewsHolder(int itemIndex) {
    auto prefab = engine::Alive(_Params.itemPrefab);
    // A template that is unset or destroyed ends the call here, before a holder is made.
    if (!prefab) throw engine::InvalidOperationException("The ListViewBindingAdapter has no item template.");
    auto holder = std::make_shared<ListItemViewHolder>();
    holder->Init(*prefab, contentPanel(), itemIndex, false, true);
    return holder;
}

void ListViewBindingAdapter::UpdateViewsHolder(ListItemViewHolder& newOrRecycled) {
    newOrRecycled.UpdateDataContext(ItemAt(newOrRecycled.ItemIndex));
    ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

void ListViewBindingAdapter::OnItemIndexChangedDueInsertOrRemove(ListItemViewHolder& holder, int oldIndex,
                                                                 bool wasInsert, int removeOrInsertIndex) {
    Base::OnItemIndexChangedDueInsertOrRemove(holder, oldIndex, wasInsert, removeOrInsertIndex);
    // After an insert or removal the shifted holder stands at another index, so its element is
    // looked up again.
    holder.UpdateDataContext(ItemAt(holder.ItemIndex));
    ScheduleComputeVisibilityTwinPass(_Params.freezeContentEndEdgeOnCountChange);
}

}  // namespace framework
