#pragma once
// A recycling grid whose cells show the elements of a list object, `Items`,
// by the same rules as ListViewBindingAdapter. The grid only resets its
// count, so every announced change resets it; cells are not measured.
#include <memory>

#include "engine/component.hpp"
#include "framework/listview/grid_view_base.hpp"
#include "ui/adapters/adapter_params.hpp"
#include "ui/adapters/grid_cell_view_holder.hpp"
#include "ui/adapters/i_binding_adapter.hpp"
#include "ui/adapters/items_binding.hpp"

namespace framework {

class GridViewBindingAdapter
    : public engine::Cloneable<GridViewBindingAdapter, listview::GridAdapter<GridViewParams, GridCellViewHolder>>,
      public IBindingAdapter {
    using Base = engine::Cloneable<GridViewBindingAdapter, listview::GridAdapter<GridViewParams, GridCellViewHolder>>;

public:
    GridViewBindingAdapter();
    GridViewBindingAdapter(const GridViewBindingAdapter& other);
    const char* TypeName() const override { return "GridViewBindingAdapter"; }
    void RemapReferences(const engine::ReferenceMap& map) override;

    const std::shared_ptr<IList>& Items() const override { return items_.Items(); }
    void SetItems(std::shared_ptr<IList> items) override;

protected:
    virtual void OnItemsChanged();
    void OnInitialized() override;
    void OnDestroy() override;
    void UpdateCellViewsHolder(GridCellViewHolder& holder) override;
    void OnCollectionChanged(INotifyCollectionChanged& sender, const NotifyCollectionChangedEventArgs& e);

private:
    ItemsBinding items_;
};

}  // namespace framework
