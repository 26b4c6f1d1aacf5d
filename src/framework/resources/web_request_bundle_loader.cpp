/*
 * Loads a bundle by web request along one of two paths. With a cache path, the file is downloaded
 * there unless it already exists, and is then opened as a file stream; without one, the body goes
 * through a memory buffer. Both set the same bundle variable and complete the result at the end.
 */
#include "framework/resources/web_request_bundle_loader.hpp"

#include <filesystem>

#include "engine/bundles/file_stream.hpp"
#include "engine/debug.hpp"
#include "framework/resources/bundle_cache.hpp"
#include "framework/web/download_file_handler.hpp"

namespace framework {

Routine WebRequestBundleLoader::DoLoad(BundleLoadResultPtr result) {
    const auto& info = *GetBundleInfo();
    std::string cached = use_cache_ ? BundleCache::PathOf(info.Filename, info.Hash) : std::string();
    std::shared_ptr<engine::AssetBundle> bundle;
    if (!cached.empty()) {
        // Both file system calls report through ec instead of throwing. A failed check counts as
        // no copy and leads to a download, and a failed removal does not replace the IOException
        // that is rethrown.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(cached, ec))
            co_await Fetch(GetUri().ToString(), std::make_shared<DownloadFileHandler>(cached), result);
        try {
            bundle = Open(std::make_unique<engine::FileStream>(cached));
        } catch (const engine::IOException&) {
            // A damaged copy would fail every later load: drop it so the next
            // load downloads the file again.
            std::filesystem::remove(cached, ec);
            engine::Debug::LogWarning("Removed a damaged copy from the bundle cache: " + cached);
            throw;
        }
    } else {
        auto buffer = std::make_shared<engine::DownloadHandlerBuffer>();
        co_await Fetch(GetUri().ToString(), buffer, result);
        bundle = Open(MemoryOf(*buffer, GetUri().ToString()));
    }
    result->UpdateProgress(1.0f);
    result->SetResult(std::move(bundle));
}

}  // namespace framework
