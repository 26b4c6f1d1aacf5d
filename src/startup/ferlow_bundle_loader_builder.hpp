#pragma once
// The loader builder of the application's bundle resources: for each bundle
// load it picks where the file is read from (the engine's bundle cache, the
// storable folder of downloaded bundles, the read-only folder shipped with
// the application, or the base address) and how (plain local file, web
// request, or through the bundle cipher).
#include <memory>

#include "framework/bundles/stream_decryptor.hpp"
#include "framework/resources/loader_builder_base.hpp"

namespace Script::Res {

class FerlowBundleLoaderBuilder : public framework::LoaderBuilderBase {
public:
    FerlowBundleLoaderBuilder(framework::Uri baseUri, bool useCache);
    FerlowBundleLoaderBuilder(framework::Uri baseUri, bool useCache,
                              std::shared_ptr<const framework::IStreamDecryptor> decryptor);

    // Throws NotSupportedException "Not support the encryption algorithm
    // '{0}'." for an encrypted bundle this builder cannot decrypt, and
    // ArgumentException for a file name that is absolute or leaves its folder.
    std::shared_ptr<framework::BundleLoader> Create(framework::BundleManager& manager,
                                                    const framework::BundleInfoPtr& bundleInfo) override;

    bool UseCache() const { return useCache; }
    const std::shared_ptr<const framework::IStreamDecryptor>& Decryptor() const { return decryptor; }

private:
    bool useCache;
    std::shared_ptr<const framework::IStreamDecryptor> decryptor;
};

}  // namespace Script::Res
