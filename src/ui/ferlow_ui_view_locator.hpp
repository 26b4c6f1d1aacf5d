#pragma once
// The view locator scripts use: views and windows by name, out of the content
// bundles. The template stored under a name is fetched once through the
// resource service, switched inactive and kept in a weak cache; every load
// hands back a fresh clone's component of the asked kind. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/routine.hpp"
#include "framework/views/ui_view_locator.hpp"
#include "framework/views/window_manager.hpp"

namespace engine {
class Asset;
}
namespace framework {
class ResourceService;
}

namespace Script {

class FerlowUIViewLocator : public framework::IUIViewLocator,
                            public std::enable_shared_from_this<FerlowUIViewLocator> {
public:
    FerlowUIViewLocator() = default;
    ~FerlowUIViewLocator() override = default;

    // Synchronous forms: null for an unknown name or a template without a
    // component of the kind (no clone is left behind). Errors of the asset's
    // load (a broken bundle or template) reach the caller.
    std::shared_ptr<engine::Component> LoadViewOfKind(const std::string& name,
                                                      const framework::ComponentKind& kind) override;
    // A null manager means the global window manager, looked up before
    // anything loads: without one this throws NotFoundException
    // "GlobalWindowManager". The window is neither created nor shown.
    std::shared_ptr<engine::Component> LoadWindowOfKind(std::shared_ptr<framework::IWindowManager> windowManager,
                                                        const std::string& name,
                                                        const framework::ComponentKind& kind) override;
    // Asynchronous forms: the first step runs inside the call (a cached
    // template gives a finished result); an unknown name or a template
    // without the component fails the result with NotFoundException(name).
    framework::ComponentResultPtr LoadViewAsyncOfKind(const std::string& name,
                                                      const framework::ComponentKind& kind) override;
    // The global manager is looked up at call time; its absence is thrown.
    framework::ComponentResultPtr LoadWindowAsyncOfKind(std::shared_ptr<framework::IWindowManager> windowManager,
                                                        const std::string& name,
                                                        const framework::ComponentKind& kind) override;

    // Forgets every cached template; templates and handed-out clones stay.
    void ClearAllCache();
    // Forgets the names that begin with the prefix (a plain text prefix; an
    // empty one matches all), logging "Clear UIAsset <name>" for each.
    void ClearModuleCache(const std::string& startWithStr);

    // The cached names, in order (alive or not).
    std::vector<std::string> CachedNames() const;

    // Forgets the one name (exactly), so its next load fetches the template
    // again; nothing is logged.
    void Forget(const std::string& name);
    // While on (ferlow dev turns it on before the game starts), every
    // locator remembers the clones it hands out, weakly, by name; off (the
    // default) forgets them all.
    static void RememberClones(bool on);
    // The objects of the clones that any locator handed out for the name
    // while remembering was on and that are still alive, oldest first
    // (ferlow dev remakes them from a changed template; scripts often make a
    // locator per load).
    static std::vector<std::shared_ptr<engine::GameObject>> LiveClones(const std::string& name);
    // The names that have live clones, in order.
    static std::vector<std::string> NamesWithLiveClones();

protected:
    virtual std::shared_ptr<engine::Component> DoLoadView(const std::string& name, const framework::ComponentKind& kind);
    // The asynchronous load, one step per frame.
    virtual framework::Routine DoLoad(framework::ComponentResultPtr promise, std::string name,
                                      std::shared_ptr<framework::IWindowManager> windowManager,
                                      framework::ComponentKind kind);
    virtual std::shared_ptr<framework::IWindowManager> GetDefaultWindowManager();
    // The asset path and cache key of a name: the name itself.
    static const std::string& Normalize(const std::string& name) { return name; }

private:
    // The live cached template of the name, or null (a miss).
    std::shared_ptr<engine::GameObject> FindTemplate(const std::string& name) const;
    // The asset's template object switched inactive and cached, or null when
    // the asset is none or not a template.
    std::shared_ptr<engine::GameObject> StoreTemplate(const std::string& name, const std::shared_ptr<engine::Asset>& asset);
    std::shared_ptr<framework::ResourceService> FetchResources();
    // Starts DoLoad over the frames, keeping the locator alive while it runs
    // when it is shared; the result comes back at once.
    framework::ComponentResultPtr StartLoad(const std::string& name,
                                            std::shared_ptr<framework::IWindowManager> windowManager,
                                            const framework::ComponentKind& kind);
    // A clone named as the template, and its component of the kind; a clone
    // without one is destroyed and null comes back.
    std::shared_ptr<engine::Component> CloneComponent(const std::string& name, const engine::GameObject& tpl,
                                                      const framework::ComponentKind& kind);

    std::weak_ptr<framework::GlobalWindowManager> globalWindowManager;
    std::map<std::string, std::weak_ptr<engine::GameObject>> templates;
    std::shared_ptr<framework::ResourceService> resources;
};

}  // namespace Script
