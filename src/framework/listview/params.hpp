#pragma once
// Settings of the recycling list and grid, filled in the scene.
#include <memory>

#include "engine/game_object.hpp"
#include "engine/reference_map.hpp"
#include "engine/ui/rect_transform.hpp"

namespace framework::listview {

// Layout along the scrolling axis (vertical, first item at the top).
struct BaseParams {
    virtual ~BaseParams() = default;
    float spacing = 0;
    float paddingStart = 0;
    float paddingEnd = 0;
    // The size an item is given until it has been measured.
    float defaultItemSize = 40;
    // The panel the item views sit under; the scroll view's content when unset.
    std::weak_ptr<engine::RectTransform> content;

    // After the list's object was cloned: references into the cloned tree
    // point at the copies. Kinds that add references extend this.
    virtual void RemapReferences(const engine::ReferenceMap& map) { content = map.Map(content); }
};

// Lists whose item views are clones of one template.
struct BaseParamsWithPrefab : BaseParams {
    std::weak_ptr<engine::GameObject> itemPrefab;
    void RemapReferences(const engine::ReferenceMap& map) override {
        BaseParams::RemapReferences(map);
        itemPrefab = map.Map(itemPrefab);
    }
};

// Grids: cells in groups (rows) of `cellsPerGroup`; a group is an item of
// the underlying list and takes `defaultItemSize` as its height.
struct GridParams : BaseParams {
    std::weak_ptr<engine::GameObject> cellPrefab;
    int cellsPerGroup = 1;
    void RemapReferences(const engine::ReferenceMap& map) override {
        BaseParams::RemapReferences(map);
        cellPrefab = map.Map(cellPrefab);
    }
};

}  // namespace framework::listview
