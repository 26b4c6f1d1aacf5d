#pragma once
// A recycling list whose rows show the elements of a list object, `Items`:
// row i's item view gets element i as its data context. Replacing Items, or
// a change Items announces, tells the list how many rows there are and where
// rows were inserted or removed. The adapter keeps no copy of the elements.
#include <memory>

#include "engine/component.hpp"
#include "framework/listview/recycling_list.hpp"
#include "ui/adapters/adapter_params.hpp"
#include "ui/adapters/i_binding_adapter.hpp"
#include "ui/adapters/items_binding.hpp"
#include "ui/adapters/list_item_view_holder.hpp"

namespace framework {

class ListViewBindingAdapter
    : public engine::Cloneable<ListViewBindingAdapter, listview::RecyclingList<ListViewParams, ListItemViewHolder>>,
      public IBindingAdapter {
    using Base = engine::Cloneable<ListViewBindingAdapter, listview::RecyclingList<ListViewParams, ListItemViewHolder>>;

public:
    ListViewBindingAdapter();
    // A clone (of a template) keeps the settings, not the list.
    ListViewBindingAdapter(const ListViewBindingAdapter& other);
    const char* TypeName() const override { return "ListViewBindingAdapter"; }
    void RemapReferences(const engine::ReferenceMap& map) override;

    const std::shared_ptr<IList>& Items() const override { return items_.Items(); }
    void SetItems(std::shared_ptr<IList> items) override;

protected:
    // Resets the count to the elements of Items once the list is set up.
    virtual void OnItemsChanged();
    void OnInitialized() override;
    void OnDestroy() override;
    std::shared_ptr<ListItemViewHolder> CreateViewsHolder(int itemIndex) override;
    void UpdateViewsHolder(ListItemViewHolder& newOrRecycled) override;
    void OnItemIndexChangedDueInsertOrRemove(ListItemViewHolder& holder, int oldIndex, bool wasInsert,
                                             int removeOrInsertIndex) override;
    void OnCollectionChanged(INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e);

private:
    ItemsBinding items_;
};

}  // namespace framework
