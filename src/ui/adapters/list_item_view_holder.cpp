#include "ui/adapters/list_item_view_holder.hpp"

#include "framework/composite_format.hpp"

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
    views_.Collect(go);
    if (views_.Empty() && log().IsWarnEnabled())
        log().Warn(CompositeFormat("The ListView's Item named '{0}' is missing view script.",
                                   {go ? go->Name() : std::string()}));
}

void ListItemViewHolder::MarkForRebuild() {
    BaseItemViewsHolder::MarkForRebuild();
    if (auto* csf = CSF()) csf->SetEnabled(true);
}

void ListItemViewHolder::UnmarkForRebuild() {
    if (auto* csf = CSF()) csf->SetEnabled(false);
    BaseItemViewsHolder::UnmarkForRebuild();
}

void ListItemViewHolder::UpdateDataContext(const ObjectRef& dataContext) {
    views_.Apply(dataContext, EMPTY_LIST, log());
}

}  // namespace framework
