#include "ui/adapters/grid_cell_view_holder.hpp"

namespace framework {

ILog& GridCellViewHolder::log() {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.GridCellViewHolder");
    return *logger;
}

// The same list for rows and cells (EmptyList()), so no empty list is made per row.
const std::shared_ptr<IList>& GridCellViewHolder::EMPTY_LIST = EmptyList();

void GridCellViewHolder::CollectViews() {
    CellViewsHolder::CollectViews();  // finds the views child
    engine::RectTransform* child = views();
    CollectBoundViews("GridView", rootObject(), child ? child->gameObject() : nullptr);
}

}  // namespace framework
