#pragma once
// A recycling list whose rows show the elements of a list object, `Items`:
// row i's item view gets element i as its data context. Replacing Items, or
// a change Items announces, tells the list how many rows there are and where
// rows were inserted or removed. The adapter keeps no copy of the elements.
#include <memory>

#include "framework/listview/recycling_list.hpp"
#include "ui/adapters/adapter_params.hpp"
#include "ui/adapters/items_adapter.hpp"
#include "ui/adapters/list_item_view_holder.hpp"

namespace framework {

class ListViewBindingAdapter
    : public ItemsAdapter<ListViewBindingAdapter, listview::RecyclingList<ListViewParams, ListItemViewHolder>> {
    using Base = ItemsAdapter<ListViewBindingAdapter, listview::RecyclingList<ListViewParams, ListItemViewHolder>>;

public:
    const char* TypeName() const override { return "ListViewBindingAdapter"; }

protected:
    std::shared_ptr<ListItemViewHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(ListItemViewHolder& newOrRecycled) override;
    void OnItemIndexChangedDueInsertOrRemove(ListItemViewHolder& holder, int oldIndex, bool wasInsert,
                                             int removeOrInsertIndex) override;
    ILog& AdapterLog() const override;
};

}  // namespace framework
