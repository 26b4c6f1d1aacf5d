/*
 * Resolves a bundle name to its dependency closure, opens what is not open yet, and hands out
 * Bundle objects that hold references on the whole closure. The registry maps each name to one
 * shared entry, so overlapping requests join the same load. An asynchronous request starts its
 * loads, then a routine holds the entries, waits until all are open and makes the Bundles;
 * LoadBundleNow does the same within the call. Counts and entries are changed without locks, which
 * is why this stays on the main thread.
 */
#include "framework/resources/bundle_manager.hpp"

#include <set>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "framework/resources/bundle_cache.hpp"
#include "framework/resources/bundle_registry.hpp"
#include "framework/routine.hpp"

namespace framework {

namespace {

using detail::BundleEntry;
using detail::BundleRegistry;
using EntryList = std::vector<std::shared_ptr<BundleEntry>>;

// References a request holds while it waits; given back however it ends.
struct Hold {
    std::shared_ptr<BundleRegistry> registry;
    EntryList entries;
    Hold(std::shared_ptr<BundleRegistry> r, EntryList e) : registry(std::move(r)), entries(std::move(e)) {
        for (auto& x : entries) registry->Acquire(*x);
    }
    ~Hold() {
        // Entries are listed dependencies first, so going backwards lets a dependant unload before
        // what it depends on.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) registry->Release(*it);
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

float EntryProgress(const BundleEntry& e) {
    if (e.bundle) return 1.0f;
    return e.loading ? e.loading->Progress() : 0.0f;
}

// Waits until every entry is open; the first failure ends the request.
Routine WaitOpen(EntryList entries, std::function<void(float)> progress) {
    for (;;) {
        bool all = true;
        float sum = 0.0f;
        for (auto& e : entries) {
            // An open bundle is accepted before its asynchronous load is looked at: LoadBundleNow
            // may have opened the entry while that load was still running or failing.
            if (!e->bundle) {
                // The loader's own error is preferred to the general one below.
                if (e->loading && e->loading->IsFailed()) std::rethrow_exception(e->loading->Exception());
                if (e->released || !e->loading || e->loading->IsDone())
                    throw engine::InvalidOperationException("The bundle '" + e->info->Name +
                                                            "' was unloaded while it was loading.");
                all = false;
            }
            sum += EntryProgress(*e);
        }
        // The mean over all entries: one open, one at 0.5 and one at 0 give 1.5 / 3 = 0.5. With no
        // entries there is nothing to divide by, and the request ends at once.
        if (!entries.empty()) progress(sum / static_cast<float>(entries.size()));
        if (all) co_return;
        co_await NextFrame{};
    }
}

Routine LoadBundlesRoutine(std::shared_ptr<BundleRegistry> registry, std::vector<EntryList> closures,
                           EntryList all, BundlesResultPtr result) {
    // Keeps the entries from being unloaded by another holder's Dispose during the wait. It is
    // released only after the Bundles below have taken their own references, so no count touches
    // zero in between.
    Hold hold(registry, all);
    // Named first: GCC 12 destroys a lambda temporary inside a co_await
    // operand twice (the captured result would lose a reference).
    std::function<void(float)> progress = [result](float p) { result->UpdateProgress(p); };
    Routine wait = WaitOpen(all, progress);
    co_await std::move(wait);
    std::vector<BundlePtr> bundles;
    for (auto& closure : closures) bundles.push_back(detail::MakeBundle(registry, closure));
    result->SetResult(std::move(bundles));
}

}  // namespace

BundleManager::BundleManager(std::shared_ptr<const BundleManifest> manifest, std::shared_ptr<ILoaderBuilder> builder)
    : manifest_(std::move(manifest)), builder_(std::move(builder)), registry_(std::make_shared<BundleRegistry>()) {
    if (!manifest_) throw engine::ArgumentNullException("manifest");
    if (!builder_) throw engine::ArgumentNullException("loaderBuilder");
    BundleCache::InstallPresenceTest();
}

BundleManager::~BundleManager() = default;



// If A depends on B and C, and B on C, the order is C, B, A. For a cycle A to B to A, the second
// visit to A returns at once and the order is B, A. A dependency the manifest lacks fails the
// whole closure.
std::vector<BundleInfoPtr> BundleManager::Closure(const BundleInfoPtr& root) const {
    std::vector<BundleInfoPtr> order;
    std::set<std::string, std::less<>> seen;
    // Depth first, post-order; a bundle already on the way is not entered
    // again, so a cycle ends there.
    std::function<void(const BundleInfoPtr&)> visit = [&](const BundleInfoPtr& info) {
        if (!seen.insert(info->Name).second) return;
        for (const auto& dep : info->Dependencies) {
            auto d = manifest_->GetBundleInfo(dep);
            if (!d)
                throw engine::NotFoundException(fmt::format(
                    "The bundle '{}' depends on '{}', which the manifest does not list.", info->Name, dep));
            visit(d);
        }
        order.push_back(info);
    };
    visit(root);
    return order;
}

std::shared_ptr<BundleEntry> BundleManager::StartLoad(const BundleInfoPtr& info) {
    // The entry may still be loading; the caller then shares that load instead of starting a
    // second one.
    if (auto e = registry_->Find(info->Name)) return e;
    auto loader = builder_->Create(*this, info);
    if (!loader) throw engine::InvalidOperationException("The loader builder made no loader for '" + info->Name + "'.");
    auto entry = std::make_shared<BundleEntry>();
    entry->info = info;
    // Registered only after the builder has delivered, so a builder that throws or returns nothing
    // leaves no entry behind.
    registry_->entries[info->Name] = entry;
    entry->loading = loader->LoadAsync();
    // The entry owns the load and the load owns this callback, so a strong pointer here would be a
    // cycle that keeps the entry alive.
    std::weak_ptr<BundleEntry> weak = entry;
    entry->loading->OnCallback([weak, registry = registry_](AsyncResult<std::shared_ptr<engine::AssetBundle>>& r) {
        auto e = weak.lock();
        auto opened = r.IsFailed() ? nullptr : r.Result();
        if (!e || e->released || e->bundle) {
            // Nobody wants it any more, or a load at once got there first.
            if (opened) opened->Unload(true);
            return;
        }
        if (!opened) {
            registry->Forget(e);
            return;
        }
        e->bundle = std::move(opened);
    });
    return entry;
}

BundleManager::EntryList BundleManager::StartClosure(const BundleInfoPtr& info) {
    EntryList list;
    for (const auto& i : Closure(info)) list.push_back(StartLoad(i));
    return list;
}

BundlePtr BundleManager::GetBundle(const std::string& name) {
    auto info = manifest_->GetBundleInfo(name);
    if (!info) return nullptr;
    EntryList closure;
    // Every bundle of the closure must be open already; nothing is loaded here, and a load still
    // under way counts as not loaded.
    for (const auto& i : Closure(info)) {
        auto e = registry_->Find(i->Name);
        if (!e || !e->bundle) return nullptr;
        closure.push_back(e);
    }
    return detail::MakeBundle(registry_, std::move(closure));
}

BundlePtr BundleManager::LoadBundleNow(const std::string& name) {
    auto info = manifest_->GetBundleInfo(name);
    if (!info) throw engine::NotFoundException("Not found the bundle '" + name + "' in the manifest.");
    EntryList closure;
    // Starts empty and takes each entry as it opens. If a later bundle fails, the earlier ones are
    // given back, and those without another holder unload. For a bundle nobody else holds, the
    // count goes 1 here, 2 after MakeBundle and 1 on return.
    Hold hold(registry_, {});
    for (const auto& i : Closure(info)) {
        auto e = registry_->Find(i->Name);
        if (!e) {
            e = std::make_shared<BundleEntry>();
            e->info = i;
        }
        if (!e->bundle) {
            // Also when an asynchronous load is on its way: that one is
            // dropped when it ends.
            auto loader = builder_->Create(*this, i);
            if (!loader) throw engine::InvalidOperationException("The loader builder made no loader for '" + i->Name + "'.");
            e->bundle = loader->LoadNow();
            // A new entry is registered only once its bundle is open, so a failed load leaves
            // nothing for later requests to find.
            registry_->entries[i->Name] = e;
        }
        hold.entries.push_back(e);
        registry_->Acquire(*e);
        closure.push_back(e);
    }
    return detail::MakeBundle(registry_, std::move(closure));
}

BundleResultPtr BundleManager::LoadBundle(const std::string& name) {
    auto result = MakeProgressResult<float, BundlePtr>();
    auto info = manifest_->GetBundleInfo(name);
    if (!info) {
        result->SetException(engine::NotFoundException("Not found the bundle '" + name + "' in the manifest."));
        return result;
    }
    auto many = LoadBundles({name});
    many->OnProgressCallback([result](const float& p) { result->UpdateProgress(p); });
    many->OnCallback([result](AsyncResult<std::vector<BundlePtr>>& r) {
        if (r.IsFailed()) {
            result->TrySetException(r.Exception());
        } else {
            // There is exactly one bundle to take: the name was checked above, so LoadBundles did
            // not skip it.
            result->TrySetResult(r.Result().front());
        }
    });
    return result;
}

BundlesResultPtr BundleManager::LoadBundles(const std::vector<std::string>& names) {
    auto result = MakeProgressResult<float, std::vector<BundlePtr>>();
    std::vector<EntryList> closures;
    EntryList all;
    std::set<std::string, std::less<>> asked, started;
    try {
        for (const auto& name : names) {
            auto info = manifest_->GetBundleInfo(name);
            // Duplicates are judged by the manifest's name for the bundle, not by the text that
            // was asked for.
            if (!info || !asked.insert(info->Name).second) continue;
            closures.push_back(StartClosure(info));
            // Closures may overlap, but each entry goes into the combined list once, so it is held
            // once and counted once in the progress. Each closure stays complete, since its Bundle
            // needs references on all of it.
            for (auto& e : closures.back())
                if (started.insert(e->info->Name).second) all.push_back(e);
        }
    } catch (...) {
        // Loads already started run on and are dropped when they end (their
        // entries have no holder); the request fails with the error.
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->refs == 0) {
                (*it)->released = true;
                // Forgotten entries are no longer found by name, so a later request starts a fresh
                // load. Entries with holders are passed over, because others still use them.
                registry_->Forget(*it);
            }
        result->SetException(std::current_exception());
        return result;
    }
    RoutineRunner::Instance().StartBound(LoadBundlesRoutine(registry_, std::move(closures), std::move(all), result),
                                         result);
    return result;
}

bool BundleManager::IsLoaded(const std::string& name) const {
    auto e = registry_->Find(name);
    return e && e->bundle;
}

// Requests still waiting count as holders too; an unknown name gives 0.
int BundleManager::ReferenceCount(const std::string& name) const {
    auto e = registry_->Find(name);
    return e ? e->refs : 0;
}

}  // namespace framework
