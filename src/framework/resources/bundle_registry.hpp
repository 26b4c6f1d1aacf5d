#pragma once
// The bundle manager's bookkeeping, shared with the bundles it hands out so
// they can give their references back after the manager is gone. Main thread.
#include <map>
#include <memory>
#include <string>

#include "engine/bundles/asset_bundle.hpp"
#include "framework/bundles/bundle_info.hpp"
#include "framework/resources/bundle_loader.hpp"

namespace framework::detail {

struct BundleEntry {
    BundleInfoPtr info;
    std::shared_ptr<engine::AssetBundle> bundle;  // set once open
    BundleLoadResultPtr loading;                  // the asynchronous load, if one was started
    int refs = 0;
    bool released = false;  // no holder left: gone from the registry
};

struct BundleRegistry {
    std::map<std::string, std::shared_ptr<BundleEntry>, std::less<>> entries;  // by bundle name

    std::shared_ptr<BundleEntry> Find(const std::string& name) const;
    void Acquire(BundleEntry& entry) { ++entry.refs; }
    // The last reference unloads the bundle with its assets.
    void Release(const std::shared_ptr<BundleEntry>& entry);
    // Drops an entry whose load failed, so a later request tries again.
    void Forget(const std::shared_ptr<BundleEntry>& entry);
};

}  // namespace framework::detail
