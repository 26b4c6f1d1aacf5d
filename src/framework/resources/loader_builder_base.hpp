#pragma once
// What a bundle manager asks for a loader each time a bundle has to be loaded.
// The base holds the base address and the tests every builder needs.
#include <memory>

#include "framework/bundles/bundle_info.hpp"
#include "framework/resources/bundle_loader.hpp"
#include "framework/resources/uri.hpp"

namespace framework {

class ILoaderBuilder {
public:
    virtual ~ILoaderBuilder() = default;
    virtual std::shared_ptr<BundleLoader> Create(BundleManager& manager, const BundleInfoPtr& bundleInfo) = 0;
};

class LoaderBuilderBase : public ILoaderBuilder {
public:
    explicit LoaderBuilderBase(Uri baseUri) : base_uri_(std::move(baseUri)) {}

    const Uri& BaseUri() const { return base_uri_; }
    void SetBaseUri(Uri uri) { base_uri_ = std::move(uri); }

protected:
    // "http", "https" or "ftp".
    static bool IsRemoteUri(const Uri& uri);
    // Whether the engine's bundle cache holds this file at this hash.
    static bool IsCached(const BundleInfo& info);

private:
    Uri base_uri_;
};

}  // namespace framework
