#include "ui/adapters/grid_cell_view_holder.hpp"

#include "framework/composite_format.hpp"

namespace framework {

ILog& GridCellViewHolder::log() {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.GridCellViewHolder");
    return *logger;
}

// The same list for rows and cells (EmptyList()), so no empty list is made per row.
const std::shared_ptr<IList>& GridCellViewHolder::EMPTY_LIST = EmptyList();

void GridCellViewHolder::CollectViews() {
    CellViewsHolder::CollectViews();  // finds the views child
    engine::GameObject* go = rootObject();
    engine::RectTransform* child = views();
    views_.Collect(go, child ? child->gameObject() : nullptr);
    if (views_.Empty() && log().IsWarnEnabled())
        log().Warn(CompositeFormat("The GridView's Item named '{0}' is missing view script.",
                                   {go ? go->Name() : std::string()}));
}

void GridCellViewHolder::UpdateDataContext(const ObjectRef& dataContext) {
    views_.Apply(dataContext, EMPTY_LIST, log());
}

}  // namespace framework
