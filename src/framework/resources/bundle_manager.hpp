#pragma once
// Loads bundles by name from the manifest through a loader builder, every
// dependency with it, and counts who holds them. Each request hands out
// Bundle objects; a bundle stays loaded while some holder's Bundle (or a
// dependant's) is alive and undisposed, and is unloaded with its assets when
// the last one goes.
//
// Dependencies: a request loads the whole dependency closure of each bundle
// (each bundle once, cycles allowed), starting the dependencies first, and
// hands out a bundle only once it and everything it depends on are open.
// Main thread.
#include <memory>
#include <string>
#include <vector>

#include "framework/async_result.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/resources/bundle.hpp"
#include "framework/resources/loader_builder_base.hpp"
#include "framework/routine.hpp"

namespace framework {

using BundleResultPtr = ProgressResultPtr<float, BundlePtr>;
using BundlesResultPtr = ProgressResultPtr<float, std::vector<BundlePtr>>;

class BundleManager {
public:
    BundleManager(std::shared_ptr<const BundleManifest> manifest, std::shared_ptr<ILoaderBuilder> builder);
    ~BundleManager();
    BundleManager(const BundleManager&) = delete;
    BundleManager& operator=(const BundleManager&) = delete;

    const BundleManifest& Manifest() const { return *manifest_; }
    const std::shared_ptr<const BundleManifest>& ManifestPtr() const { return manifest_; }
    const std::shared_ptr<ILoaderBuilder>& LoaderBuilder() const { return builder_; }

    // A new holder of a bundle that is loaded already; none otherwise.
    BundlePtr GetBundle(const std::string& name);
    // Loads at once (a transfer is waited for). Throws NotFoundException for
    // a name the manifest lacks, and the loader's errors.
    BundlePtr LoadBundleNow(const std::string& name);
    // Ends with the bundle, or with a NotFoundException for a name the
    // manifest lacks, or with the loader's error.
    BundleResultPtr LoadBundle(const std::string& name);
    // One request for several bundles: names the manifest lacks are skipped;
    // the others come back in the order asked (a name asked twice, once).
    // Progress is the mean progress of every bundle being opened.
    BundlesResultPtr LoadBundles(const std::vector<std::string>& names);

    bool IsLoaded(const std::string& name) const;
    // How many holders keep the bundle (its own and its dependants').
    int ReferenceCount(const std::string& name) const;

private:
    using EntryList = std::vector<std::shared_ptr<detail::BundleEntry>>;
    // Dependencies first, the bundle last; each bundle once.
    std::vector<BundleInfoPtr> Closure(const BundleInfoPtr& info) const;
    std::shared_ptr<detail::BundleEntry> StartLoad(const BundleInfoPtr& info);
    EntryList StartClosure(const BundleInfoPtr& info);

    std::shared_ptr<const BundleManifest> manifest_;
    std::shared_ptr<ILoaderBuilder> builder_;
    std::shared_ptr<detail::BundleRegistry> registry_;
};

}  // namespace framework
