/*
 * Loads a bundle asset over several frames as a coroutine that reports through a shared
 * ProgressResult. LoadAssetAsync creates the result, starts the routine with it and returns it to
 * the caller.
 */
#include "framework/bundles/asset_loading.hpp"

#include "engine/exceptions.hpp"
#include "framework/routine.hpp"

namespace framework {

namespace {

// Parameters are taken by value so that the coroutine frame owns them across each co_await.
Routine LoadAssetRoutine(std::shared_ptr<engine::AssetBundle> bundle, std::string path, size_t bytesPerFrame,
                         AssetResultPtr result) {
    if (auto loaded = bundle->FindLoadedAsset(path)) {
        result->UpdateProgress(1.0f);
        result->SetResult(std::move(loaded));
        co_return;
    }
    if (bundle->IsUnloaded())
        throw engine::InvalidOperationException("The asset bundle '" + bundle->Name() + "' has been unloaded.");
    if (!bundle->Contains(path)) {
        // A path the bundle lacks completes with null and is not a failure, so callers must check
        // the pointer.
        result->SetResult(nullptr);
        co_return;
    }
    auto reader = bundle->OpenEntry(path);
    while (!reader->IsDone()) {
        reader->ReadSome(bytesPerFrame);
        result->UpdateProgress(reader->Size() > 0 ? static_cast<float>(static_cast<double>(reader->BytesRead()) /
                                                                       static_cast<double>(reader->Size()))
                                                  : 1.0f);
        // There is no wait after the last piece, so the asset is finished in the frame that read
        // it.
        if (!reader->IsDone()) co_await NextFrame{};
    }
    if (reader->Size() == 0) result->UpdateProgress(1.0f);
    // Another load of the same path may have finished while this one read.
    if (auto loaded = bundle->FindLoadedAsset(path)) {
        result->SetResult(std::move(loaded));
        co_return;
    }
    auto asset = engine::CreateAsset(path, reader->TakeBytes());
    // Registered before SetResult, which runs the callbacks at once, so they already see the asset
    // in the bundle.
    bundle->AddLoadedAsset(asset);
    result->SetResult(std::move(asset));
}

}  // namespace

AssetResultPtr LoadAssetAsync(std::shared_ptr<engine::AssetBundle> bundle, std::string path, size_t bytesPerFrame) {
    auto result = MakeProgressResult<float, std::shared_ptr<engine::Asset>>();
    // A budget of 0 becomes 1, since reading nothing per frame could keep the loop waiting for
    // ever.
    RoutineRunner::Instance().StartBound(
        LoadAssetRoutine(std::move(bundle), std::move(path), bytesPerFrame == 0 ? 1 : bytesPerFrame, result), result);
    return result;
}

}  // namespace framework
