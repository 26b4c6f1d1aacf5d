/*
 * Finds a template by name in a weak cache, fetches it through the resource service on a miss, and
 * clones it for the caller. The synchronous path runs through DoLoadView; the asynchronous one
 * goes from StartLoad into the DoLoad coroutine, which polls the asset load once per frame. Both
 * use the same helpers and therefore the same cache. Apart from the locators' own state, one
 * process-wide record can track the clones by name and answers the static queries.
 */
#include "ui/ferlow_ui_view_locator.hpp"

#include <algorithm>

#include "engine/assets/template_asset.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/context.hpp"
#include "framework/resources/resource_service.hpp"

namespace Script {

using framework::ComponentKind;
using framework::ComponentResultPtr;
using framework::IWindowManager;

namespace {

std::exception_ptr NotFound(const std::string& name) {
    return std::make_exception_ptr(engine::NotFoundException(name));
}

// Keeps the locator alive while one of its loads runs over several frames.
framework::Routine KeepAlive(std::shared_ptr<const void> owner, framework::Routine load) {
    // The owner is a by-value parameter, so this coroutine's frame holds it until the inner load
    // ends; DoLoad can then go on using the locator's members after each wait.
    co_await std::move(load);
    (void)owner;
}

// The clones every locator handed out, by name, while remembering is on.
// Dead ones are dropped whenever a name's list has doubled since the last
// sweep, so remembering stays linear in the clones made. Main thread, as the
// locators are.
struct Remembered {
    std::vector<std::weak_ptr<engine::GameObject>> clones;
    size_t swept = 0;  // the list's size after the last sweep
};
struct HandedOutClones {
    bool on = false;
    std::map<std::string, Remembered> byName;
};
HandedOutClones& HandedOut() {
    static HandedOutClones handed;
    return handed;
}

void Remember(const std::string& name, const std::shared_ptr<engine::GameObject>& clone) {
    auto& handed = HandedOut();
    if (!handed.on) return;
    auto& r = handed.byName[name];
    // With nothing swept yet, the first sweep comes at 8 entries. If 6 survive, the next comes at
    // 12; if only 3 survive, the floor of 8 applies again.
    if (r.clones.size() >= std::max<size_t>(8, 2 * r.swept)) {
        std::erase_if(r.clones, [](const std::weak_ptr<engine::GameObject>& c) { return !engine::Alive(c); });
        r.swept = r.clones.size();
    }
    r.clones.push_back(clone);
}

}  // namespace

std::shared_ptr<engine::GameObject> FerlowUIViewLocator::FindTemplate(const std::string& name) const {
    try {
        auto it = templates.find(name);
        if (it == templates.end()) return nullptr;
        // An entry can outlast its template, because the cache holds it weakly; an expired one
        // counts as a miss, and the next successful store overwrites it.
        auto tpl = it->second.lock();
        if (engine::Object::IsNull(tpl.get())) return nullptr;
        (void)tpl->Name();
        return tpl;
    } catch (...) {
        // A cache that cannot be read is a miss: the template loads afresh.
        return nullptr;
    }
}

std::shared_ptr<engine::GameObject> FerlowUIViewLocator::StoreTemplate(const std::string& name,
                                                                       const std::shared_ptr<engine::Asset>& asset) {
    auto templateAsset = std::dynamic_pointer_cast<engine::TemplateAsset>(asset);
    // The cast gives null both for no asset and for an asset of another type, so one test covers
    // the two.
    if (!templateAsset || templateAsset->IsDestroyed()) return nullptr;
    auto tpl = templateAsset->Root();
    if (engine::Object::IsNull(tpl.get())) return nullptr;
    // Clones start inactive: showing them is the view's own business.
    tpl->SetActive(false);
    // Caching does not keep the template alive, since the map stores a weak pointer.
    templates[name] = tpl;
    return tpl;
}

std::shared_ptr<framework::ResourceService> FerlowUIViewLocator::FetchResources() {
    // Resolved afresh on each call, so a service replaced in the container is picked up at the
    // next fetch. The member keeps the latest one alive beyond this call.
    resources = framework::Context::GetApplicationContext().GetContainer().Resolve<framework::ResourceService>();
    if (!resources) throw engine::NotFoundException("Not found the \"ResourceService\".");
    return resources;
}

std::shared_ptr<engine::Component> FerlowUIViewLocator::CloneComponent(const std::string& name,
                                                                       const engine::GameObject& tpl,
                                                                       const ComponentKind& kind) {
    auto clone = engine::Engine::Instantiate(tpl);
    clone->SetName(tpl.Name());
    // The loaders have already found the component on the template; this looks for the clone's own
    // instance, which is what the caller receives.
    auto found = kind.FindOn(*clone);
    if (!found) {
        engine::Engine::Destroy(clone.get());
        return nullptr;
    }
    // Recorded only once the component is found, so a clone destroyed above never enters the
    // record.
    Remember(name, clone);
    return found;
}

std::shared_ptr<engine::Component> FerlowUIViewLocator::DoLoadView(const std::string& name, const ComponentKind& kind) {
    const std::string& path = Normalize(name);
    auto tpl = FindTemplate(path);
    // Only a miss reaches the resource service. The template is cached even if the kind test below
    // then fails, so asking again with the right kind needs no new fetch while it lives.
    if (!tpl) tpl = StoreTemplate(path, FetchResources()->LoadAsset(path));
    // Testing the template first means a wrong kind costs no clone.
    if (!tpl || !kind.FindOn(*tpl)) return nullptr;
    return CloneComponent(path, *tpl, kind);
}

std::shared_ptr<engine::Component> FerlowUIViewLocator::LoadViewOfKind(const std::string& name,
                                                                       const ComponentKind& kind) {
    return DoLoadView(name, kind);
}

std::shared_ptr<engine::Component> FerlowUIViewLocator::LoadWindowOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                                         const std::string& name,
                                                                         const ComponentKind& kind) {
    if (!windowManager) windowManager = GetDefaultWindowManager();
    auto found = DoLoadView(name, kind);
    // The cast gives null when nothing was found or the component is not a window; such a result
    // is returned without a manager being set.
    if (auto* window = dynamic_cast<framework::IWindow*>(found.get())) window->SetWindowManager(windowManager);
    return found;
}

std::shared_ptr<IWindowManager> FerlowUIViewLocator::GetDefaultWindowManager() {
    // The cached manager is weak, so once it has gone the lookup runs again.
    if (auto manager = engine::Alive(globalWindowManager)) return manager;
    auto found = framework::GlobalWindowManager::Find();
    globalWindowManager = found;
    if (!found) throw engine::NotFoundException("GlobalWindowManager");
    return found;
}

ComponentResultPtr FerlowUIViewLocator::LoadViewAsyncOfKind(const std::string& name, const ComponentKind& kind) {
    // The null manager tells DoLoad to leave the window manager alone, even if the view turns out
    // to be a window.
    return StartLoad(name, nullptr, kind);
}

ComponentResultPtr FerlowUIViewLocator::LoadWindowAsyncOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                              const std::string& name, const ComponentKind& kind) {
    if (!windowManager) windowManager = GetDefaultWindowManager();
    return StartLoad(name, std::move(windowManager), kind);
}

ComponentResultPtr FerlowUIViewLocator::StartLoad(const std::string& name,
                                                  std::shared_ptr<IWindowManager> windowManager,
                                                  const ComponentKind& kind) {
    auto result = framework::MakeProgressResult<float, std::shared_ptr<engine::Component>>();
    auto load = DoLoad(result, name, std::move(windowManager), kind);
    // This is null when no shared pointer owns the locator. The load then runs without KeepAlive,
    // and whoever owns the locator must keep it until the load ends.
    auto self = weak_from_this().lock();
    framework::RoutineRunner::Instance().StartBound(self ? KeepAlive(self, std::move(load)) : std::move(load), result);
    return result;
}

// The name and kind are taken by value because the coroutine can outlive the caller's arguments.
framework::Routine FerlowUIViewLocator::DoLoad(ComponentResultPtr promise, std::string name,
                                               std::shared_ptr<IWindowManager> windowManager, ComponentKind kind) {
    const std::string path = Normalize(name);
    auto tpl = FindTemplate(path);
    if (!tpl) {
        auto load = FetchResources()->LoadAssetAsync(path);
        // Tested before the first wait, so a load that is already done costs no frame.
        while (!load->IsDone()) {
            promise->UpdateProgress(load->Progress());
            co_await framework::NextFrame{};
        }
        // A failed load (a broken bundle or template) fails the result.
        tpl = StoreTemplate(path, load->Get());
    }
    if (!tpl || !kind.FindOn(*tpl)) {
        promise->UpdateProgress(1.0f);
        // The error carries the name as the caller gave it.
        promise->TrySetException(NotFound(name));
        co_return;
    }
    auto found = CloneComponent(path, *tpl, kind);
    if (!found) {
        promise->TrySetException(NotFound(name));
        co_return;
    }
    if (auto* window = dynamic_cast<framework::IWindow*>(found.get()); window && windowManager)
        window->SetWindowManager(windowManager);
    promise->UpdateProgress(1.0f);
    promise->TrySetResult(std::move(found));
}

void FerlowUIViewLocator::ClearAllCache() { templates.clear(); }

void FerlowUIViewLocator::ClearModuleCache(const std::string& startWithStr) {
    // CachedNames returns a copy of the keys; erasing from the map while looping over the map
    // itself would invalidate the loop's iterator.
    for (const auto& key : CachedNames()) {
        // Compares only the key's first characters, as many as the prefix has. With "UI/Shop", the
        // key "UI/ShopItem" matches, while the shorter "UI/Sh" does not.
        if (key.compare(0, startWithStr.size(), startWithStr) != 0) continue;
        engine::Debug::Log("Clear UIAsset " + key);
        templates.erase(key);
    }
}

std::vector<std::string> FerlowUIViewLocator::CachedNames() const {
    std::vector<std::string> names;
    names.reserve(templates.size());
    for (const auto& [name, tpl] : templates) names.push_back(name);
    return names;
}

}  // namespace Script

namespace Script {

void FerlowUIViewLocator::Forget(const std::string& name) { templates.erase(name); }

void FerlowUIViewLocator::RememberClones(bool on) {
    HandedOut().on = on;
    // Turning it on while it is already on keeps the clones recorded so far.
    if (!on) HandedOut().byName.clear();
}

std::vector<std::shared_ptr<engine::GameObject>> FerlowUIViewLocator::LiveClones(const std::string& name) {
    std::vector<std::shared_ptr<engine::GameObject>> live;
    auto& byName = HandedOut().byName;
    auto it = byName.find(name);
    if (it == byName.end()) return live;
    std::vector<std::weak_ptr<engine::GameObject>> kept;
    for (const auto& c : it->second.clones)
        if (auto alive = engine::Alive(c)) {
            live.push_back(alive);
            kept.push_back(c);
        }
    // The query doubles as a sweep: only live entries stay, and their count becomes the new base
    // for Remember. If 5 of 20 are alive, the next sweep there comes at 10 entries.
    it->second = {std::move(kept), live.size()};
    // A name without live clones is dropped altogether, so the map does not collect empty lists.
    if (live.empty()) byName.erase(it);
    return live;
}

std::vector<std::string> FerlowUIViewLocator::NamesWithLiveClones() {
    std::vector<std::string> names;
    // Changes nothing, unlike LiveClones: a name with only dead clones is skipped here but stays
    // in the record. The map's key order gives the sorted result.
    for (const auto& [name, r] : HandedOut().byName)
        if (std::any_of(r.clones.begin(), r.clones.end(), [](const auto& c) { return engine::Alive(c) != nullptr; }))
            names.push_back(name);
    return names;
}

}  // namespace Script
