#pragma once
// Settings of the list and grid adapters, filled in the scene: the recycling
// list's and grid's own settings plus the flags the adapters pass on.
#include "framework/listview/params.hpp"
#include "ui/adapters/items_binding.hpp"

namespace framework {

// A list whose rows are clones of `itemPrefab` under `content` and take the
// size of their content.
struct ListViewParams : listview::BaseParamsWithPrefab {
    // Passed to every count change: keep the content panel's end edge in
    // place instead of its start.
    bool contentPanelEndEdgeStationary = false;
    // Passed to every count change: keep the current scrolling speed.
    bool keepVelocity = false;
    // Passed to every height pass the adapter schedules.
    bool freezeContentEndEdgeOnCountChange = false;

    CountChangeFlags Flags() const { return {contentPanelEndEdgeStationary, keepVelocity}; }
};

// A grid of cells cloned from `cellPrefab`.
struct GridViewParams : listview::GridParams {
    bool contentPanelEndEdgeStationary = false;
    bool keepVelocity = false;

    CountChangeFlags Flags() const { return {contentPanelEndEdgeStationary, keepVelocity}; }
};

}  // namespace framework
