#pragma once
// Where `require` finds module text: one bundle-backed script loader per game
// module, asked in registration order by the module loader installed in the
// shared Lua environment.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ordered_dictionary.hpp"
#include "framework/resources/bundle_script_loader.hpp"
#include "framework/resources/resource_service.hpp"
#include "framework/routine.hpp"

namespace Script {

class LuaLoader : public std::enable_shared_from_this<LuaLoader> {
public:
    using BundleMap = framework::OrderedDictionary<std::string>;

    // The start-up modules app, mock, test, hall and game, each in the bundle
    // AppConst::LuaBundlePathRoot() + "/" + module (the root as it is now).
    LuaLoader();
    // The given start-up modules instead, in this order (the five when empty).
    explicit LuaLoader(const std::vector<std::string>& modules);
    ~LuaLoader();

    // Loads the start-up module bundles, then installs the module loader.
    framework::Routine Initialize(std::shared_ptr<framework::ResourceService> res);
    // The map itself: entries added to it are loaded by the next ReSetInitLoader.
    const std::shared_ptr<BundleMap>& GetInitLuaBundles() const { return initLuaBundles; }
    // Loads the start-up module bundles again and registers them.
    framework::Routine ReSetInitLoader();
    // Fails for a module already registered or none.
    void AddLuaLoader(const std::optional<std::string>& moduleName, framework::BundlePtr bundle);
    bool CheckLoaded(const std::string& moduleName) const;
    void RemoveLuaLoader(const std::string& moduleName);
    void ClearAllLoader();

    // The installed module loader: the first registered loader's answer.
    // A module of a start-up bundle that failed to load raises an error
    // naming that bundle and why it failed.
    std::optional<std::string> CustomLoader(const std::string& moduleName) const;

private:
    framework::Routine SetLuaLoader();
    std::optional<std::string> GetModuleNameByBundleName(const std::string& bundleName) const;

    framework::OrderedDictionary<std::shared_ptr<framework::BundleScriptLoader>> loaderList;
    std::shared_ptr<BundleMap> initLuaBundles;
    std::shared_ptr<framework::ResourceService> resources;
    struct Failure {
        std::string bundle, reason;
    };
    std::map<std::string, Failure> failedModules;  // module -> its bundle's load failure
};

}  // namespace Script
