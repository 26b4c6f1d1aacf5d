#pragma once
// The views of one visible cell of a GridViewBindingAdapter: the
// user-interface view and the nested adapter of the cell, on its root or,
// failing that, on its views child.
#include <memory>

#include "framework/listview/views_holder.hpp"
#include "ui/adapters/bound_views.hpp"

namespace framework {

class GridCellViewHolder : public listview::CellViewsHolder {
public:
    static ILog& log();
    static const std::shared_ptr<IList>& EMPTY_LIST;

    UIView* view() const { return views_.view(); }
    IBindingAdapter* bindingAdapter() const { return views_.bindingAdapter(); }

    void CollectViews() override;
    virtual void UpdateDataContext(const ObjectRef& dataContext);

private:
    BoundViews views_;
};

}  // namespace framework
