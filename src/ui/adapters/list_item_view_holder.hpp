#pragma once
// The views of one visible row of a ListViewBindingAdapter: the user-interface
// view and the nested adapter on the row's root, and the root's content-size
// fitter, which is enabled only while the list measures the row.
#include <memory>

#include "engine/ui/content_size_fitter.hpp"
#include "framework/listview/views_holder.hpp"
#include "ui/adapters/bound_views_holder.hpp"

namespace framework {

class ListItemViewHolder : public BoundViewsHolder<ListItemViewHolder, listview::BaseItemViewsHolder> {
public:
    // The framework's logger for this class.
    static ILog& log();
    // Given to a nested adapter when the row has no list to show; shared by
    // every holder.
    static const std::shared_ptr<IList>& EMPTY_LIST;

    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;

private:
    engine::ContentSizeFitter* CSF() const { return engine::Alive(csf_).get(); }
    std::weak_ptr<engine::ContentSizeFitter> csf_;
};

}  // namespace framework
