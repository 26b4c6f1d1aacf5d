// The list and grid binding adapters for scripts, under the framework's view
// namespace: Framework.ListViewBindingAdapter, Framework.GridViewBindingAdapter,
// their holders Framework.ListItemViewHolder and Framework.GridCellViewHolder
// and their settings Framework.ListViewParams and Framework.GridViewParams.
// `Items` takes any list object: a Framework.ObservableList (whose changes
// the adapter follows), another native list, or a plain Lua table (shown as
// it is when Items is set or the count is reset; it announces nothing).
#include <memory>

#include "engine/component.hpp"
#include "lua/class_builder.hpp"
#include "ui/adapters/adapter_params.hpp"
#include "ui/adapters/grid_cell_view_holder.hpp"
#include "ui/adapters/grid_view_binding_adapter.hpp"
#include "ui/adapters/list_item_view_holder.hpp"
#include "ui/adapters/list_view_binding_adapter.hpp"

// Defined with the observable list's binding (observable_list.cpp).
namespace ferlow_bindings {
framework::ObjectRef ObjectRefFromLua(lua_State* L, int idx);
}

namespace {

using framework::GridCellViewHolder;
using framework::GridViewBindingAdapter;
using framework::GridViewParams;
using framework::IList;
using framework::ListItemViewHolder;
using framework::ListViewBindingAdapter;
using framework::ListViewParams;
using framework::listview::ItemCountChangeMode;

// A data context as scripts pass it: any value.
struct DataContext {
    framework::ObjectRef ref;
};

// Components made by scripts start unattached, with their frame entry bound.
template <class T>
std::shared_ptr<T> NewComponent() {
    return engine::MakeComponent<T>();
}

template <class A>
void SetItems(A& adapter, std::shared_ptr<IList> items) {
    adapter.SetItems(std::move(items));
}

}  // namespace

template <>
struct lua::Stack<DataContext> {
    static DataContext Get(lua_State* L, int idx) { return {ferlow_bindings::ObjectRefFromLua(L, idx)}; }
    static bool Is(lua_State*, int) { return true; }
};

FERLOW_LUA_CLASS(ListViewBindingAdapter, "Framework.ListViewBindingAdapter") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<ListViewBindingAdapter>>();
    c.Property<[](const ListViewBindingAdapter& a) { return a.Items(); }, &SetItems<ListViewBindingAdapter>>("Items");
    c.Method<[](ListViewBindingAdapter& a, ItemCountChangeMode changeMode, int itemsCount,
                int indexIfInsertingOrRemoving, bool contentPanelEndEdgeStationary, bool keepVelocity) {
        a.ChangeItemsCount(changeMode, itemsCount, indexIfInsertingOrRemoving, contentPanelEndEdgeStationary,
                           keepVelocity);
    }>("ChangeItemsCount");
}

FERLOW_LUA_CLASS(GridViewBindingAdapter, "Framework.GridViewBindingAdapter") {
    c.Base<engine::Behaviour>();
    c.Factory<&NewComponent<GridViewBindingAdapter>>();
    c.Property<[](const GridViewBindingAdapter& a) { return a.Items(); }, &SetItems<GridViewBindingAdapter>>("Items");
}

FERLOW_LUA_CLASS(ListItemViewHolder, "Framework.ListItemViewHolder") {
    c.Constructor<>();
    c.Method<&ListItemViewHolder::CollectViews>("CollectViews");
    c.Method<&ListItemViewHolder::MarkForRebuild>("MarkForRebuild");
    c.Method<&ListItemViewHolder::UnmarkForRebuild>("UnmarkForRebuild");
    c.Method<[](ListItemViewHolder& h, DataContext dataContext) { h.UpdateDataContext(dataContext.ref); }>(
        "UpdateDataContext");
}

FERLOW_LUA_CLASS(GridCellViewHolder, "Framework.GridCellViewHolder") {
    c.Constructor<>();
    c.Method<&GridCellViewHolder::CollectViews>("CollectViews");
    c.Method<[](GridCellViewHolder& h, DataContext dataContext) { h.UpdateDataContext(dataContext.ref); }>(
        "UpdateDataContext");
}

FERLOW_LUA_CLASS(ListViewParams, "Framework.ListViewParams") {
    c.Constructor<>();
    c.Field<&ListViewParams::contentPanelEndEdgeStationary>("contentPanelEndEdgeStationary");
    c.Field<&ListViewParams::keepVelocity>("keepVelocity");
    c.Field<&ListViewParams::freezeContentEndEdgeOnCountChange>("freezeContentEndEdgeOnCountChange");
}

FERLOW_LUA_CLASS(GridViewParams, "Framework.GridViewParams") {
    c.Constructor<>();
    c.Field<&GridViewParams::contentPanelEndEdgeStationary>("contentPanelEndEdgeStationary");
    c.Field<&GridViewParams::keepVelocity>("keepVelocity");
}
