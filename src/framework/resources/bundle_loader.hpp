#pragma once
// Bundle loaders: one is made for each bundle load (by a loader builder) and
// reads the bundle's file from its address and opens it. The three kinds:
//   LocalFileBundleLoader     a file in a device folder, or a member of the
//                             zipped application package
//   WebRequestBundleLoader    any address a web request reads, with the
//                             engine's bundle cache when its flag is on
//   DecryptingBundleLoader    an encrypted file, through a stream decryptor
// A load is a step routine: it waits for transfers one frame at a time and
// publishes the fraction received. The same steps can also run to the end
// inside one call (LoadNow), for loads that must finish at once.
#include <memory>
#include <string>

#include "engine/bundles/asset_bundle.hpp"
#include "engine/web/download_handler.hpp"
#include "framework/async_result.hpp"
#include "framework/bundles/bundle_info.hpp"
#include "framework/resources/uri.hpp"
#include "framework/routine.hpp"

namespace framework {

class BundleManager;

using BundleLoadResultPtr = ProgressResultPtr<float, std::shared_ptr<engine::AssetBundle>>;

class BundleLoader : public std::enable_shared_from_this<BundleLoader> {
public:
    BundleLoader(Uri uri, BundleInfoPtr info, BundleManager* manager);
    virtual ~BundleLoader() = default;
    BundleLoader(const BundleLoader&) = delete;
    BundleLoader& operator=(const BundleLoader&) = delete;

    const Uri& GetUri() const { return uri_; }
    const BundleInfoPtr& GetBundleInfo() const { return info_; }
    BundleManager* GetManager() const { return manager_; }

    // Starts the load on the routine runner; the result ends with the opened
    // bundle or with an error naming the address and the problem.
    BundleLoadResultPtr LoadAsync();
    // The same steps, finished inside this call (a transfer is waited for).
    std::shared_ptr<engine::AssetBundle> LoadNow();

protected:
    virtual Routine DoLoad(BundleLoadResultPtr result) = 0;

    // Reads `url` by a web request into `handler`, publishing the fraction
    // received. Throws IOException naming the bundle, the address and the
    // request's error. The request is released however the routine ends.
    Routine Fetch(std::string url, std::shared_ptr<engine::DownloadHandler> handler, BundleLoadResultPtr result) const;
    // Opens the bundle from its bytes (the stream's description names them).
    std::shared_ptr<engine::AssetBundle> Open(std::unique_ptr<engine::Stream> stream) const;
    // The bytes of an in-memory handler, as a stream described by `source`.
    static std::unique_ptr<engine::Stream> MemoryOf(const engine::DownloadHandler& handler, const std::string& source);

private:
    static Routine Run(std::shared_ptr<BundleLoader> self, BundleLoadResultPtr result);

    Uri uri_;
    BundleInfoPtr info_;
    BundleManager* manager_;
};

}  // namespace framework
