/*
 * Drives a bundle load written as a step routine, either spread over frames or to its end inside
 * one call. Both ways go through Run, which awaits the derived class's DoLoad; that can use Fetch
 * to receive bytes, MemoryOf to wrap them and Open to turn the stream into a bundle. A loader must
 * be owned by a shared_ptr, because both entry points call shared_from_this.
 */
#include "framework/resources/bundle_loader.hpp"

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "engine/bundles/memory_stream.hpp"
#include "engine/exceptions.hpp"
#include "engine/web/web_request.hpp"

namespace framework {

BundleLoader::BundleLoader(Uri uri, BundleInfoPtr info, BundleManager* manager)
    : uri_(std::move(uri)), info_(std::move(info)), manager_(manager) {
    if (!info_) throw engine::ArgumentNullException("bundleInfo");
}

// Static, with the loader as a parameter, so that the coroutine frame owns a reference: the loader
// stays alive across suspensions even if the caller drops it.
Routine BundleLoader::Run(std::shared_ptr<BundleLoader> self, BundleLoadResultPtr result) {
    co_await self->DoLoad(result);
}

BundleLoadResultPtr BundleLoader::LoadAsync() {
    auto result = MakeProgressResult<float, std::shared_ptr<engine::AssetBundle>>();
    RoutineRunner::Instance().StartBound(Run(shared_from_this(), result), result);
    return result;
}

std::shared_ptr<engine::AssetBundle> BundleLoader::LoadNow() {
    auto result = MakeProgressResult<float, std::shared_ptr<engine::AssetBundle>>();
    Routine routine = Run(shared_from_this(), result);
    // Only transfers make the steps wait; they run on the web I/O thread and
    // end by themselves (their own time limits), so this loop ends too.
    while (routine.MoveNext()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An exception thrown in a step is kept by the routine, so it must be rethrown here before the
    // result is read.
    if (auto e = routine.Error()) std::rethrow_exception(e);
    return result->Get();
}

Routine BundleLoader::Fetch(std::string url, std::shared_ptr<engine::DownloadHandler> handler,
                            BundleLoadResultPtr result) const {
    auto request = std::make_unique<engine::WebRequest>(url, std::move(handler));
    request->SendWebRequest();
    while (!request->IsDone()) {
        float p = request->DownloadProgress();
        // A negative fraction is not published, so the last progress value stands.
        if (p >= 0.0f) result->UpdateProgress(p);
        co_await NextFrame{};
    }
    if (request->Result() != engine::WebRequestResult::Success)
        throw engine::IOException(
            fmt::format("Cannot load the bundle '{}' from '{}': {}", info_->FullName(), url, request->Error()));
}

std::shared_ptr<engine::AssetBundle> BundleLoader::Open(std::unique_ptr<engine::Stream> stream) const {
    return engine::AssetBundle::LoadFromStream(std::move(stream), info_->Name);
}

std::unique_ptr<engine::Stream> BundleLoader::MemoryOf(const engine::DownloadHandler& handler,
                                                      const std::string& source) {
    auto data = handler.Data();
    // The bytes are copied, so the stream stays valid after the handler is gone.
    return std::make_unique<engine::MemoryStream>(std::vector<uint8_t>(data.begin(), data.end()), source);
}

}  // namespace framework
