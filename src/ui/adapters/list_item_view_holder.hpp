#pragma once
// The views of one visible row of a ListViewBindingAdapter: the user-interface
// view and the nested adapter on the row's root, and the root's content-size
// fitter, which is enabled only while the list measures the row.
#include <memory>

#include "engine/ui/content_size_fitter.hpp"
#include "framework/listview/views_holder.hpp"
#include "ui/adapters/bound_views.hpp"

namespace framework {

class ListItemViewHolder : public listview::BaseItemViewsHolder {
public:
    // The framework's logger for this class.
    static ILog& log();
    // Given to a nested adapter when the row has no list to show; shared by
    // every holder.
    static const std::shared_ptr<IList>& EMPTY_LIST;

    UIView* view() const { return views_.view(); }
    IBindingAdapter* bindingAdapter() const { return views_.bindingAdapter(); }

    void CollectViews() override;
    void MarkForRebuild() override;
    void UnmarkForRebuild() override;
    // The row's element reaches the view (as data context) and the nested
    // adapter (as its Items). Subclasses may fill more.
    virtual void UpdateDataContext(const ObjectRef& dataContext);

private:
    engine::ContentSizeFitter* CSF() const { return engine::Alive(csf_).get(); }
    BoundViews views_;
    std::weak_ptr<engine::ContentSizeFitter> csf_;
};

}  // namespace framework
