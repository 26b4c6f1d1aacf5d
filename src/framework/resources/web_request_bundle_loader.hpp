#pragma once
// Reads a bundle through a web request (http(s), file:// or jar:file://).
// With the cache flag on, the engine's bundle cache is used: a cached copy of
// this file and hash is opened in place; otherwise the download is written
// into the cache first and opened from there. With the flag off (or an info
// the cache cannot key) the body is kept in memory.
#include "framework/resources/bundle_loader.hpp"

namespace framework {

class WebRequestBundleLoader : public BundleLoader {
public:
    WebRequestBundleLoader(Uri uri, BundleInfoPtr info, BundleManager* manager, bool useCache)
        : BundleLoader(std::move(uri), std::move(info), manager), use_cache_(useCache) {}

    bool UseCache() const { return use_cache_; }

protected:
    Routine DoLoad(BundleLoadResultPtr result) override;

private:
    bool use_cache_;
};

}  // namespace framework
