/*
 * Fills an ordered list of bundle-backed script loaders and answers module lookups from it.
 * Initialize stores the resource service, runs SetLuaLoader to load the bundles listed in
 * initLuaBundles and register a loader for them by module, then gives the shared Lua environment a
 * callback that ends in CustomLoader. A load failure is logged and recorded in failedModules
 * instead of leaving the routine, and CustomLoader turns that record into an error at lookup time.
 * ReSetInitLoader repeats the loading step with the stored service, so it has to come after
 * Initialize.
 */
#include "startup/lua_loader.hpp"

#include "engine/debug.hpp"
#include "lua/lua_env.hpp"
#include "startup/app_const.hpp"

namespace Script {

namespace {
constexpr const char* kPrefix = "Assets/LuaScripts";
constexpr const char* kSuffix = ".lua";
}  // namespace

LuaLoader::LuaLoader() : LuaLoader(std::vector<std::string>{}) {}

LuaLoader::LuaLoader(const std::vector<std::string>& modules) : initLuaBundles(std::make_shared<BundleMap>()) {
    static const std::vector<std::string> kDefault = {"app", "mock", "test", "hall", "game"};
    const std::string root = AppConst::LuaBundlePathRoot();
    // The value is both the name requested from the resource service and the text
    // GetModuleNameByBundleName compares with a loaded bundle's name, so the two must agree
    // exactly. With a root of "lua", module "hall" is stored as "lua/hall".
    for (const auto& module : modules.empty() ? kDefault : modules) initLuaBundles->Add(module, root + "/" + module);
}

LuaLoader::~LuaLoader() = default;

framework::Routine LuaLoader::Initialize(std::shared_ptr<framework::ResourceService> res) {
    resources = std::move(res);
    auto& env = lua::LuaEnv::Shared();
    framework::Routine load = SetLuaLoader();  // named: see SetLuaLoader
    co_await std::move(load);
    // The shared environment may outlive this object, so its callback holds only a weak reference
    // and answers nullopt once the object is gone. The object must already be owned by a
    // shared_ptr here, or lock() would give null on every lookup.
    std::weak_ptr<LuaLoader> weak = weak_from_this();
    env.AddLoader([weak](const std::string& name) -> std::optional<std::string> {
        auto self = weak.lock();
        return self ? self->CustomLoader(name) : std::nullopt;
    }, "the game's Lua bundles");
}

framework::Routine LuaLoader::ReSetInitLoader() {
    framework::Routine load = SetLuaLoader();
    co_await std::move(load);
}

framework::Routine LuaLoader::SetLuaLoader() {
    // Reached when ReSetInitLoader runs before Initialize, or when Initialize was given null. The
    // routine ends normally and failedModules stays as it was.
    if (!resources) {
        engine::Debug::LogError("Load BundleManifest.Error:InvalidOperationException: no resources to load from");
        co_return;
    }
    auto request = resources->LoadBundles(initLuaBundles->Values());
    // Named first: GCC 12 can destroy a temporary of a co_await expression
    // twice, which for a lambda holding a shared_ptr drops a reference twice.
    framework::WaitUntil done{[request] { return request->IsDone(); }};
    co_await std::move(done);
    try {
        // Rethrown into the catch below so that a failed request and a failed registration are
        // recorded by the same code.
        if (auto error = request->Exception()) {
            engine::Debug::LogError(engine::DescribeException(error));
            std::rethrow_exception(error);
        }
        // A throw from AddLuaLoader ends the loop, so the bundles after it stay unregistered too.
        // Modules still registered from an earlier load have to be removed before a reload.
        for (auto& bundle : request->Result()) AddLuaLoader(GetModuleNameByBundleName(bundle->Name()), bundle);
        failedModules.clear();
    } catch (const std::exception& e) {
        // Loaders registered before the failure stay; the routine ends normally.
        const std::string reason = engine::DescribeException(e);
        engine::Debug::LogError("Load BundleManifest.Error:" + reason);
        // Kept so that a later `require` of such a module says why it is
        // missing, instead of only that no loader has it.
        for (auto& [module, bundle] : initLuaBundles->Entries())
            if (!loaderList.ContainsKey(module)) failedModules[module] = {bundle, reason};
    }
}

std::optional<std::string> LuaLoader::GetModuleNameByBundleName(const std::string& bundleName) const {
    for (auto& [module, bundle] : initLuaBundles->Entries())
        if (bundle == bundleName) return module;
    return std::nullopt;
}

void LuaLoader::AddLuaLoader(const std::optional<std::string>& moduleName, framework::BundlePtr bundle) {
    engine::Debug::Log("AddLuaLoader moduleName " + moduleName.value_or(""));
    auto loader = std::make_shared<framework::BundleScriptLoader>(std::move(bundle), kPrefix, kSuffix);
    // The name is checked before the list is touched; the log line above goes out even without
    // one.
    if (!moduleName) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'key')");
    loaderList.Add(*moduleName, std::move(loader));
}

bool LuaLoader::CheckLoaded(const std::string& moduleName) const { return loaderList.ContainsKey(moduleName); }

void LuaLoader::RemoveLuaLoader(const std::string& moduleName) {
    engine::Debug::Log("RemoveLuaLoader " + moduleName + "\n");
    loaderList.Remove(moduleName);
}

void LuaLoader::ClearAllLoader() {
    auto loaders = loaderList.Values();
    // Disposed in the reverse of registration order, and the list is emptied only after that.
    for (auto it = loaders.rbegin(); it != loaders.rend(); ++it) (*it)->Dispose();
    loaderList.Clear();
}

std::optional<std::string> LuaLoader::CustomLoader(const std::string& moduleName) const {
    for (auto& loader : loaderList.Values()) {
        if (auto bytes = loader->Load(moduleName)) return std::string(bytes->begin(), bytes->end());
    }
    // "app.main" belongs to the module "app".
    const auto failed = failedModules.find(moduleName.substr(0, moduleName.find('.')));
    // Looked at only after the registered loaders have declined, so a module that one of them
    // provides is still found. A name without a dot is used whole, because find gives npos and
    // substr then takes all of it.
    if (failed != failedModules.end())
        throw engine::IOException("module '" + moduleName + "' is in the bundle '" + failed->second.bundle +
                                  "', which did not load: " + failed->second.reason);
    return std::nullopt;
}

}  // namespace Script
