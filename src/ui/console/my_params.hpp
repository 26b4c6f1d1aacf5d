#pragma once
// The console list's settings: the item template and content panel of the
// list settings, plus whether a height pass keeps the content's end edge.
#include "framework/listview/params.hpp"

namespace Script::Common::Console {

struct MyParams : framework::listview::BaseParamsWithPrefab {
    bool freezeContentEndEdgeOnCountChange = false;
};

}  // namespace Script::Common::Console
