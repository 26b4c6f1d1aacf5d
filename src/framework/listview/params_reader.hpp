#pragma once
// Reads the list and grid settings from a component's serialised fields, so
// every list kind registers its settings the same way:
//   "spacing", "paddingStart", "paddingEnd", "defaultItemSize" (numbers),
//   "content" ({"ref": id, "component": "RectTransform"}),
//   "itemPrefab" / "cellPrefab" ({"ref": id}), "cellsPerGroup" (integer).
#include "engine/serialized_fields.hpp"
#include "framework/listview/params.hpp"

namespace framework::listview {

void ReadParams(BaseParams& p, const engine::SerializedFields& f);
void ReadParams(BaseParamsWithPrefab& p, const engine::SerializedFields& f);
void ReadParams(GridParams& p, const engine::SerializedFields& f);

}  // namespace framework::listview
