#include "ui/adapters/list_item_view_holder.hpp"

namespace framework {

ILog& ListItemViewHolder::log() {
    static const std::shared_ptr<ILog> logger = LogManager::GetLogger("Framework.ListItemViewHolder");
    return *logger;
}

// The same list for rows and cells (EmptyList()), so no empty list is made per row.
const std::shared_ptr<IList>& ListItemViewHolder::EMPTY_LIST = EmptyList();

void ListItemViewHolder::CollectViews() {
    BaseItemViewsHolder::CollectViews();
    engine::GameObject* go = rootObject();
    csf_ = go ? go->GetComponentShared<engine::ContentSizeFitter>() : nullptr;
    if (auto* csf = CSF()) csf->SetEnabled(false);
    CollectBoundViews("ListView", go);
}

void ListItemViewHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (auto* csf = CSF()) csf->SetEnabled(true);
}

void ListItemViewHolder::UnmarkForRebuild() {
    if (auto* csf = CSF()) csf->SetEnabled(false);
    BaseItemViewsHolder::UnmarkForRebuild();
}

}  // namespace framework
