#pragma once
// The views of one visible cell of a GridViewBindingAdapter: the
// user-interface view and the nested adapter of the cell, on its root or,
// failing that, on its views child.
#include <memory>

#include "framework/listview/views_holder.hpp"
#include "ui/adapters/bound_views_holder.hpp"

namespace framework {

class GridCellViewHolder : public BoundViewsHolder<GridCellViewHolder, listview::CellViewsHolder> {
public:
    static ILog& log();
    static const std::shared_ptr<IList>& EMPTY_LIST;

    void CollectViews() override;
};

}  // namespace framework
