// The start-up component, the Lua module loader and the bundle loader builder.
#include "framework/async_result.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/decrypting_bundle_loader.hpp"
#include "framework/resources/local_file_bundle_loader.hpp"
#include "framework/resources/web_request_bundle_loader.hpp"
#include "lua/class_builder.hpp"
#include "lua/interface_bridge.hpp"
#include "startup/ferlow_bundle_loader_builder.hpp"
#include "startup/launcher.hpp"
#include "startup/lua_loader.hpp"

using Script::Launcher;
using Script::LuaLoader;
using Script::ScriptReference;

namespace {

// A step routine as scripts see it: an asynchronous result that completes
// when the routine ends (host.await / Framework.Routines.Await wait for it).
std::shared_ptr<framework::AsyncResultBase> RunToResult(framework::Routine routine) {
    // Shared between the caller and the completion handler. The handler captures the pointer by
    // value, so the result stays alive until the routine ends, even if the script has dropped its
    // own reference.
    auto result = framework::MakeResult<void>();
    framework::RoutineRunner::Instance().Start(std::move(routine), [result](std::exception_ptr e) {
        // A null exception pointer means the routine ended normally. Otherwise the error is stored
        // in the result, where the waiting script meets it, instead of being thrown from the
        // runner.
        if (e) {
            result->TrySetException(e);
        } else {
            result->TrySetResult();
        }
    });
    return result;
}

// Lets a Lua table stand in for the native interface. The table is held by TableBridge, and a
// native call to the interface becomes a call to the table's method of the same name, with the
// content passed unchanged.
class PlatformUtilBridge : public LuaFramework::ILuaPlatformUtil, public lua::TableBridge {
public:
    using TableBridge::TableBridge;
    void CalledByPlatform(const std::string& content) override { CallMethod("CalledByPlatform", content); }
};

using BundleMap = LuaLoader::BundleMap;
using framework::AesCtrStreamDecryptor;
using framework::BundleLoader;
using framework::BundleManager;
using Script::Res::FerlowBundleLoaderBuilder;

// The form without decryption: it takes the base address as plain text and turns it into a Uri
// here, so scripts need no Uri type.
std::shared_ptr<FerlowBundleLoaderBuilder> NewBuilder(const std::string& baseUri, bool useCache) {
    return std::make_shared<FerlowBundleLoaderBuilder>(framework::Uri(baseUri), useCache);
}

std::shared_ptr<FerlowBundleLoaderBuilder> NewCipherBuilder(const std::string& baseUri, bool useCache,
                                                            std::shared_ptr<AesCtrStreamDecryptor> decryptor) {
    // Rejects a null decryptor before the builder exists, so the error is raised at the script's
    // own call and not later when a bundle is loaded. A script that wants no decryption uses the
    // two-argument form.
    if (!decryptor) throw engine::ArgumentNullException("decryptor");
    return std::make_shared<FerlowBundleLoaderBuilder>(framework::Uri(baseUri), useCache, std::move(decryptor));
}

// Which of the framework's three loaders a builder made.
std::string LoaderKind(const BundleLoader& loader) {
    // The first matching type wins, so the order matters if one loader type derives from another:
    // the object is then named by the earlier test.
    if (dynamic_cast<const framework::DecryptingBundleLoader*>(&loader)) return "Decrypting";
    if (dynamic_cast<const framework::WebRequestBundleLoader*>(&loader)) return "WebRequest";
    if (dynamic_cast<const framework::LocalFileBundleLoader*>(&loader)) return "LocalFile";
    // Reached by a loader that is none of the three types, so scripts get a string in this case
    // too.
    return "Other";
}

}  // namespace

FERLOW_LUA_CLASS(AesCtrStreamDecryptor, "Framework.AesCtrStreamDecryptor") {
    // Lua strings carry their length and may hold zero bytes, so binary keys and vectors arrive
    // whole. The views point into the argument strings and are valid only during this call.
    c.Factory<[](const std::string& key, const std::string& iv) {
        return std::make_shared<AesCtrStreamDecryptor>(std::string_view(key), std::string_view(iv));
    }>();
    c.Property<[](const AesCtrStreamDecryptor& d) { return d.AlgorithmName(); }>("AlgorithmName");
}

FERLOW_LUA_CLASS(BundleManager, "Framework.BundleManager") {
    // Both arguments are shared pointers moved into the manager, so its use of them does not
    // depend on the script keeping its own references.
    c.Factory<[](std::shared_ptr<framework::BundleManifest> manifest, std::shared_ptr<FerlowBundleLoaderBuilder> builder) {
        return std::make_shared<BundleManager>(std::move(manifest), std::move(builder));
    }>();
}

// No factory is registered: scripts obtain loaders from elsewhere, such as the builder's Create,
// and can only read them.
FERLOW_LUA_CLASS(BundleLoader, "Framework.BundleLoader") {
    c.Property<[](const BundleLoader& l) { return l.GetUri().ToString(); }>("Uri");
    c.Property<[](const BundleLoader& l) { return l.GetBundleInfo(); }>("BundleInfo");
    c.Property<&LoaderKind>("Kind");
}

FERLOW_LUA_CLASS(FerlowBundleLoaderBuilder, "Script.Res.FerlowBundleLoaderBuilder") {
    // Two overloads under one constructor name, told apart by their arguments: (baseUri, useCache)
    // or (baseUri, useCache, decryptor).
    c.Factory<&NewBuilder>().Factory<&NewCipherBuilder>();
    c.Method<[](FerlowBundleLoaderBuilder& b, BundleManager& manager, std::shared_ptr<const framework::BundleInfo> info) {
        // A null info is refused under the name "bundleInfo", before the builder is asked to
        // choose a loader for it.
        if (!info) throw engine::ArgumentNullException("bundleInfo");
        return b.Create(manager, info);
    }>("Create");
}

// Registers the bridge for the interface, so a plain Lua table is accepted where native code takes
// an ILuaPlatformUtil.
FERLOW_LUA_BRIDGE(LuaFramework::ILuaPlatformUtil, PlatformUtilBridge)

FERLOW_LUA_CLASS(ScriptReference, "Script.ScriptReference") {
    c.Constructor<>();
    c.Field<&ScriptReference::kind>("kind");
    c.Field<&ScriptReference::text>("text");
    c.Field<&ScriptReference::module>("module");
}

FERLOW_LUA_CLASS(Launcher, "Script.Launcher") {
    c.Base<engine::Behaviour>();
    // A component of its own until added to an object; it runs its start-up
    // only when it wakes on one.
    c.Factory<[] { return engine::MakeComponent<Launcher>(); }>();
    // A copy: scripts change the reference by assigning a new one.
    c.Property<[](const Launcher& l) { return l.script; },
               [](Launcher& l, const ScriptReference& s) { l.script = s; }>("script");
    // Static, so there is one value for the whole process, shared by all launchers, and it can be
    // set before any launcher exists.
    c.StaticField<&Launcher::platformUtil>("platformUtil");
}

// Scripts cannot construct a map, only work on one that native code hands them.
FERLOW_LUA_CLASS(BundleMap, "Script.LuaBundleMap") {
    c.Method<[](BundleMap& m, const std::string& k, const std::string& v) { m.Add(k, v); }>("Add");
    c.Method<[](BundleMap& m, const std::string& k, const std::string& v) { m.Set(k, v); }>("Set");
    c.Method<[](BundleMap& m, const std::string& k) { return m.Remove(k); }>("Remove");
    c.Method<[](const BundleMap& m, const std::string& k) { return m.ContainsKey(k); }>("ContainsKey");
    // TryGet returns a pointer to the stored text, or null when the key is missing. The text is
    // copied, so the script's value survives a later Set or Remove. A stored empty string still
    // counts as found.
    c.Method<[](const BundleMap& m, const std::string& k) -> std::optional<std::string> {
        const std::string* v = m.TryGet(k);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }>("Get");
    c.Property<[](const BundleMap& m) { return static_cast<int>(m.Count()); }>("Count");
    c.Method<[](const BundleMap& m) { return m.Keys(); }>("Keys");
}

FERLOW_LUA_CLASS(LuaLoader, "Script.LuaLoader") {
    c.Factory<[] { return std::make_shared<LuaLoader>(); }>();
    // The work runs as a routine and may still be going on when this returns. Scripts wait for the
    // returned result before relying on the loader, and a failure reaches them through it.
    c.Method<[](LuaLoader& l, std::shared_ptr<framework::ResourceService> res) {
        return RunToResult(l.Initialize(std::move(res)));
    }>("Initialize").NoFuzz("Initialize");
    c.Method<&LuaLoader::GetInitLuaBundles>("GetInitLuaBundles");
    c.Method<[](LuaLoader& l) { return RunToResult(l.ReSetInitLoader()); }>("ReSetInitLoader");
    c.Method<&LuaLoader::AddLuaLoader>("AddLuaLoader");
    c.Method<&LuaLoader::CheckLoaded>("CheckLoaded");
    c.Method<&LuaLoader::RemoveLuaLoader>("RemoveLuaLoader");
    c.Method<&LuaLoader::ClearAllLoader>("ClearAllLoader");
}
