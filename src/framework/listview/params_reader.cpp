/*
 * Fills list and grid settings from serialised fields, passing each number's present value as the
 * fallback; the prefab and grid overloads read the shared base fields first.
 */
#include "framework/listview/params_reader.hpp"

namespace framework::listview {

void ReadParams(BaseParams& p, const engine::SerializedFields& f) {
    p.spacing = f.Float("spacing", p.spacing);
    p.paddingStart = f.Float("paddingStart", p.paddingStart);
    p.paddingEnd = f.Float("paddingEnd", p.paddingEnd);
    p.defaultItemSize = f.Float("defaultItemSize", p.defaultItemSize);
    if (p.defaultItemSize < 1) f.Fail("defaultItemSize", "expected a size of at least 1");
    f.Ref("content", p.content);
}

void ReadParams(BaseParamsWithPrefab& p, const engine::SerializedFields& f) {
    // The cast picks the BaseParams overload; without it the call would resolve to this same
    // function and recurse without end.
    ReadParams(static_cast<BaseParams&>(p), f);
    f.Ref("itemPrefab", p.itemPrefab);
}

void ReadParams(GridParams& p, const engine::SerializedFields& f) {
    ReadParams(static_cast<BaseParams&>(p), f);
    f.Ref("cellPrefab", p.cellPrefab);
    p.cellsPerGroup = f.Int("cellsPerGroup", p.cellsPerGroup);
    if (p.cellsPerGroup < 1) f.Fail("cellsPerGroup", "expected at least 1");
}

}  // namespace framework::listview
