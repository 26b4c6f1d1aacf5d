#pragma once
// Asynchronous asset loads: the entry is read a slice per frame by a step
// routine, then decoded; the result's progress is the fraction read.
#include <memory>
#include <string>

#include "engine/bundles/asset_bundle.hpp"
#include "framework/async_result.hpp"

namespace framework {

using AssetResultPtr = ProgressResultPtr<float, std::shared_ptr<engine::Asset>>;

// Ends with the asset (the bundle keeps it, as LoadAsset does), with none
// when the bundle has no such entry, or with the read or decode error. The
// first slice is read inside the call when made on the main thread.
AssetResultPtr LoadAssetAsync(std::shared_ptr<engine::AssetBundle> bundle, std::string path,
                              size_t bytesPerFrame = size_t{1} << 20);

}  // namespace framework
