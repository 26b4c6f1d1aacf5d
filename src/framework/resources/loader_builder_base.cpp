/*
 * Answers a builder's questions about an address and a bundle info by passing the scheme, or the
 * file name and hash, to shared helpers.
 */
#include "framework/resources/loader_builder_base.hpp"

#include "framework/resources/bundle_cache.hpp"
#include "framework/resources/bundle_location.hpp"

namespace framework {

bool LoaderBuilderBase::IsRemoteUri(const Uri& uri) { return IsRemoteScheme(uri.Scheme()); }

bool LoaderBuilderBase::IsCached(const BundleInfo& info) { return BundleCache::Contains(info.Filename, info.Hash); }

}  // namespace framework
