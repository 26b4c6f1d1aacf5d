/*
 * Fills grid cells from the bound list: each cell update passes the element at the cell's index to
 * its holder.
 */
#include "ui/adapters/grid_view_binding_adapter.hpp"

namespace framework {

ILog& GridViewBindingAdapter::AdapterLog() const {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.GridViewBindingAdapter");
    return *logger;
}

void GridViewBindingAdapter::UpdateCellViewsHolder(GridCellViewHolder& holder) {
    holder.UpdateDataContext(ItemAt(holder.ItemIndex));
}

}  // namespace framework
