/*
 * Counts the users of loaded bundles and unloads a bundle when the last one lets go. A Bundle
 * acquires each entry of its closure on construction and releases them all in Dispose; its own
 * entry is the last in the closure, which must therefore not be empty.
 */
#include "framework/resources/bundle.hpp"

#include "engine/exceptions.hpp"
#include "framework/executors.hpp"
#include "framework/resources/bundle_registry.hpp"

namespace framework {

namespace detail {

std::shared_ptr<BundleEntry> BundleRegistry::Find(const std::string& name) const {
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second;
}

void BundleRegistry::Release(const std::shared_ptr<BundleEntry>& entry) {
    // Going from 2 to 1 ends here; only the step from 1 to 0 goes on to unload.
    if (entry->refs <= 0 || --entry->refs > 0) return;
    entry->released = true;
    Forget(entry);
    if (entry->bundle) {
        entry->bundle->Unload(true);
        entry->bundle.reset();
    }
    // A load still running is unloaded when it ends (see the manager).
}

void BundleRegistry::Forget(const std::shared_ptr<BundleEntry>& entry) {
    auto it = entries.find(entry->info->Name);
    // The name may by now belong to a newer entry, which must stay.
    if (it != entries.end() && it->second == entry) entries.erase(it);
}

std::shared_ptr<Bundle> MakeBundle(std::shared_ptr<BundleRegistry> registry, std::vector<std::shared_ptr<BundleEntry>> closure) {
    return std::shared_ptr<Bundle>(new Bundle(std::move(registry), std::move(closure)));
}

}  // namespace detail

Bundle::Bundle(std::shared_ptr<detail::BundleRegistry> registry, EntryList closure)
    : registry_(std::move(registry)), closure_(std::move(closure)) {
    for (auto& e : closure_) registry_->Acquire(*e);
}

Bundle::~Bundle() { Dispose(); }

const std::string& Bundle::Name() const { return closure_.back()->info->Name; }
const BundleInfoPtr& Bundle::Info() const { return closure_.back()->info; }

const engine::AssetBundle& Bundle::Loaded() const {
    if (disposed_ || !closure_.back()->bundle)
        throw engine::ObjectDisposedException("The bundle '" + Name() + "' has been released.");
    return *closure_.back()->bundle;
}

std::shared_ptr<engine::Asset> Bundle::LoadAsset(const std::string& path) {
    Loaded();
    return closure_.back()->bundle->LoadAsset(path);
}

AssetResultPtr Bundle::LoadAssetAsync(const std::string& path) {
    Loaded();
    // The qualifier is needed: unqualified, the name would find this member function instead of
    // the free one.
    return framework::LoadAssetAsync(closure_.back()->bundle, path);
}

bool Bundle::Contains(const std::string& path) const { return Loaded().Contains(path); }

std::shared_ptr<engine::AssetBundle> Bundle::AssetBundle() const {
    return disposed_ ? nullptr : closure_.back()->bundle;
}

void Bundle::Dispose() {
    // Only the first call gets through, so the destructor after an explicit Dispose releases
    // nothing twice.
    if (disposed_.exchange(true)) return;
    // Captures copies rather than this, since the object may be gone when the task runs.
    Executors::RunOnMainThread([registry = registry_, closure = closure_] {
        // Backwards, so the bundle itself is released before the others in its closure.
        for (auto it = closure.rbegin(); it != closure.rend(); ++it) registry->Release(*it);
    });
}

}  // namespace framework
