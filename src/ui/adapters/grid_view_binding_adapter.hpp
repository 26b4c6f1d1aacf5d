#pragma once
// A recycling grid whose cells show the elements of a list object, `Items`,
// by the same rules as ListViewBindingAdapter. The grid only resets its
// count, so every announced change resets it; cells are not measured.
#include "framework/listview/grid_view_base.hpp"
#include "ui/adapters/adapter_params.hpp"
#include "ui/adapters/grid_cell_view_holder.hpp"
#include "ui/adapters/items_adapter.hpp"

namespace framework {

class GridViewBindingAdapter
    : public ItemsAdapter<GridViewBindingAdapter, listview::GridAdapter<GridViewParams, GridCellViewHolder>> {
public:
    const char* TypeName() const override { return "GridViewBindingAdapter"; }

protected:
    void UpdateCellViewsHolder(GridCellViewHolder& holder) override;
    ILog& AdapterLog() const override;
};

}  // namespace framework
