#pragma once
// A loaded bundle as its users hold it: a name, assets by path, and one
// reference on the bundle and on every bundle it depends on. Disposing gives
// the references back (on the main thread); when no holder is left the
// bundle is unloaded and every asset loaded from it is released. A bundle
// that is dropped without Dispose gives its references back the same way.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundles/asset_bundle.hpp"
#include "framework/bundles/asset_loading.hpp"
#include "framework/bundles/bundle_info.hpp"

namespace framework {

namespace detail {
struct BundleEntry;
struct BundleRegistry;
}  // namespace detail

class Bundle;
namespace detail {
// The one way to make a Bundle: it takes a reference on every entry.
std::shared_ptr<Bundle> MakeBundle(std::shared_ptr<BundleRegistry> registry,
                                   std::vector<std::shared_ptr<BundleEntry>> closure);
}  // namespace detail

class Bundle {
public:
    ~Bundle();
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // The bundle's name as the manifest gives it ("luascripts/app").
    const std::string& Name() const;
    const BundleInfoPtr& Info() const;

    // The asset at `path`, loaded at once; none when the bundle has no such
    // asset. Throws ObjectDisposedException after Dispose, and the engine's
    // read or decode errors.
    std::shared_ptr<engine::Asset> LoadAsset(const std::string& path);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path) {
        return std::dynamic_pointer_cast<T>(LoadAsset(path));
    }
    // The same a slice per frame, with the fraction read as progress.
    AssetResultPtr LoadAssetAsync(const std::string& path);
    bool Contains(const std::string& path) const;
    // The engine's bundle (none after Dispose).
    std::shared_ptr<engine::AssetBundle> AssetBundle() const;

    // Gives the references back; safe from any thread and more than once.
    void Dispose();
    bool IsDisposed() const { return disposed_.load(); }

private:
    friend std::shared_ptr<Bundle> detail::MakeBundle(std::shared_ptr<detail::BundleRegistry>,
                                                      std::vector<std::shared_ptr<detail::BundleEntry>>);
    using EntryList = std::vector<std::shared_ptr<detail::BundleEntry>>;
    Bundle(std::shared_ptr<detail::BundleRegistry> registry, EntryList closure);
    const engine::AssetBundle& Loaded() const;

    std::shared_ptr<detail::BundleRegistry> registry_;
    EntryList closure_;  // the bundle itself last, its dependencies before it
    std::atomic<bool> disposed_{false};
};

using BundlePtr = std::shared_ptr<Bundle>;

}  // namespace framework
