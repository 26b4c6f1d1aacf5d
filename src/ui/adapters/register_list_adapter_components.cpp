/*
 * Registers two adapters by name in the component registry, each with a function that copies
 * serialised fields into the adapter's _Params. Both functions read the layout settings through
 * ReadBaseParams and the count-change flags through ReadCountFlags, then add their own template
 * reference and options. An item size or cell count that is not positive is reported through the
 * field reader's Fail, which is given the field's name.
 */
#include "ui/adapters/register_list_adapter_components.hpp"

#include "engine/component_registry.hpp"
#include "ui/adapters/grid_view_binding_adapter.hpp"
#include "ui/adapters/list_view_binding_adapter.hpp"

namespace framework {

namespace {

// The recycling list's layout settings, shared by lists and grids.
void ReadBaseParams(listview::BaseParams& p, const engine::SerializedFields& f) {
    // The current value is passed as the fallback, so a field left out of the data keeps what the
    // params object already holds.
    p.spacing = f.Float("spacing", p.spacing);
    p.paddingStart = f.Float("paddingStart", p.paddingStart);
    p.paddingEnd = f.Float("paddingEnd", p.paddingEnd);
    p.defaultItemSize = f.Float("defaultItemSize", p.defaultItemSize);
    if (p.defaultItemSize <= 0) f.Fail("defaultItemSize", "must be greater than 0");
    f.Ref("content", p.content);
}

void ReadCountFlags(bool& endEdge, bool& keepVelocity, const engine::SerializedFields& f) {
    // Unlike the layout settings, a missing flag becomes false whatever the variable held before.
    endEdge = f.Bool("contentPanelEndEdgeStationary", false);
    keepVelocity = f.Bool("keepVelocity", false);
}

}  // namespace

void RegisterListAdapterComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Register<ListViewBindingAdapter>("ListViewBindingAdapter",
                                       [](ListViewBindingAdapter& a, const engine::SerializedFields& f) {
                                           auto& p = a._Params;
                                           ReadBaseParams(p, f);
                                           f.Ref("itemPrefab", p.itemPrefab);
                                           ReadCountFlags(p.contentPanelEndEdgeStationary, p.keepVelocity, f);
                                           p.freezeContentEndEdgeOnCountChange =
                                               f.Bool("freezeContentEndEdgeOnCountChange", false);
                                       });
    r.Register<GridViewBindingAdapter>("GridViewBindingAdapter",
                                       [](GridViewBindingAdapter& a, const engine::SerializedFields& f) {
                                           auto& p = a._Params;
                                           ReadBaseParams(p, f);
                                           f.Ref("cellPrefab", p.cellPrefab);
                                           // A missing field gives one cell per group, which
                                           // passes the check below; 0 or a negative number is
                                           // reported.
                                           p.cellsPerGroup = f.Int("cellsPerGroup", 1);
                                           if (p.cellsPerGroup < 1) f.Fail("cellsPerGroup", "must be at least 1");
                                           ReadCountFlags(p.contentPanelEndEdgeStationary, p.keepVelocity, f);
                                       });
}

}  // namespace framework
