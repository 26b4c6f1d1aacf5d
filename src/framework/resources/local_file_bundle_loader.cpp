/*
 * Opens an unencrypted local bundle by the kind of its location: a file goes to Open as a stream,
 * while a zip member is first fetched into a buffer that MemoryOf wraps. Both branches meet at the
 * end, where the result is completed.
 */
#include "framework/resources/local_file_bundle_loader.hpp"

#include <fmt/format.h>

#include "engine/bundles/file_stream.hpp"
#include "engine/exceptions.hpp"
#include "framework/resources/bundle_location.hpp"

namespace framework {

Routine LocalFileBundleLoader::DoLoad(BundleLoadResultPtr result) {
    auto loc = LocateBundle(GetUri());
    std::shared_ptr<engine::AssetBundle> bundle;
    switch (loc.kind) {
        case BundleLocation::Kind::File:
            bundle = Open(std::make_unique<engine::FileStream>(loc.path));
            break;
        case BundleLocation::Kind::ZipEntry: {
            auto buffer = std::make_shared<engine::DownloadHandlerBuffer>();
            co_await Fetch(loc.requestUrl, buffer, result);
            bundle = Open(MemoryOf(*buffer, loc.requestUrl));
            break;
        }
        // A remote location ends here, before any request is made: this loader has no download
        // branch, so the builder must choose another one for such an address.
        default:
            throw engine::NotSupportedException(
                fmt::format("The bundle '{}' cannot be read as a local file from '{}'.", GetBundleInfo()->FullName(),
                            GetUri().ToString()));
    }
    result->UpdateProgress(1.0f);
    result->SetResult(std::move(bundle));
}

}  // namespace framework
