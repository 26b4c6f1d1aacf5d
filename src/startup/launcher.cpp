/*
 * Runs the game's start-up as a coroutine and then links engine events to Lua. Awake starts
 * StartUp, which builds the resources, registers services, awaits localisation and the Lua
 * bundles, and calls LoadMainScript. That fills the callback members from the script's table;
 * until then they are empty and Forward drops events. Host settings wait in a static
 * StartupSettings that the constructor copies, so they must be set before the component is made.
 * OnDestroy forwards one last event and releases the Lua references.
 */
#include "startup/launcher.hpp"

#include <fmt/format.h>

#include "engine/application.hpp"
#include "engine/component_registry.hpp"
#include "engine/debug.hpp"
#include "engine/game_object.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/bundles/stream_decryptor.hpp"
#include "framework/localization/locale.hpp"
#include "framework/localization/localization.hpp"
#include "framework/localization/xml_localization_data_provider.hpp"
#include "framework/log_factory.hpp"
#include "framework/resources/bundle_manager.hpp"
#include "framework/resources/path_parser.hpp"
#include "framework/views/window_manager.hpp"
#include "lua/lua_env.hpp"
#include "startup/app_const.hpp"
#include "startup/ferlow_bundle_loader_builder.hpp"
#include "startup/lua_loader.hpp"
#if __has_include("ui/ferlow_ui_view_locator.hpp")
#include "ui/ferlow_ui_view_locator.hpp"
// Defined only when the locator's header exists; without it StartUp registers no view locator and
// the rest runs the same.
#define FERLOW_HAS_VIEW_LOCATOR 1
#endif

namespace Script {

namespace {
// What the host tells the next Launcher made (the package's settings).
struct StartupSettings {
    std::string key, iv;
    std::vector<std::string> modules;
    framework::LogLevel logLevel = framework::LogLevel::Warn;
};
// A function-local static is built at first use, so the setters work however early the host calls
// them.
StartupSettings& Settings() {
    static StartupSettings s;
    return s;
}
Launcher::StartUpFailedHandler& FailedHandler() {
    static Launcher::StartUpFailedHandler h;
    return h;
}
}  // namespace

void Launcher::SetStartUpFailedHandler(StartUpFailedHandler handler) { FailedHandler() = std::move(handler); }

void Launcher::SetCipherSettings(std::string key, std::string iv) {
    Settings().key = std::move(key);
    Settings().iv = std::move(iv);
}

void Launcher::SetModuleBundles(std::vector<std::string> modules) { Settings().modules = std::move(modules); }

void Launcher::SetFrameworkLogLevel(framework::LogLevel level) { Settings().logLevel = level; }

// Takes copies, so a later setter call affects the next Launcher and leaves this one as it is.
Launcher::Launcher()
    : iv(Settings().iv), key(Settings().key), modules(Settings().modules), logLevel(Settings().logLevel) {}

void Launcher::Forward(const Callback& cb, Launcher* self) {
    // Calling an empty std::function throws std::bad_function_call; this test lets events arrive
    // before the script is loaded and lets a script leave callbacks out.
    if (cb) cb(self);
}

void Launcher::Awake() {
    // Errors end the start-up task and reach the log as unhandled errors.
    std::weak_ptr<engine::Object> self = weak_from_this();
    // The component can be destroyed before the routine ends. The raw `this` is therefore touched
    // only while the weak reference is alive, whereas logging and the failure handler need no
    // component and run either way.
    framework::RoutineRunner::Instance().Start(StartUp(), [this, self](std::exception_ptr error) {
        if (!self.expired()) {
            startUpEnded = true;
            startUpFailed = static_cast<bool>(error);
        }
        if (error) engine::Debug::LogException(error);
        // The handler is copied first, so it may replace itself through SetStartUpFailedHandler
        // while it runs.
        if (auto handler = FailedHandler(); error && handler) handler(engine::DescribeException(error));
    });
}

// The script's callbacks are set only at the end of the start-up, which
// waits at least for the module bundles; the component's first enable and its
// start moment come before that. How fast the start-up happens to finish (a
// culture whose documents are cached, bundles already in memory) must not
// decide whether they reach the script, so they never do.
void Launcher::OnEnable() {
    if (!enabledBefore) {
        enabledBefore = true;
        return;
    }
    Forward(enable, this);
}
void Launcher::OnDisable() { Forward(disable, this); }
void Launcher::Start() {}
void Launcher::Update() { Forward(update, this); }
// Focus and pause events share the same two callbacks, so a script can get `pause` twice in a row
// when the engine reports both; its handlers should bear repeats.
void Launcher::OnApplicationFocus(bool focus) { Forward(focus ? resume : pause, this); }
void Launcher::OnApplicationPause(bool paused) { Forward(paused ? pause : resume, this); }

void Launcher::OnApplicationQuit() {
    engine::Debug::Log("游戏退出");
    Forward(quit, this);
}

void Launcher::OnDestroy() {
    // Forwarded before Teardown, which clears `destroy` and releases the table the script works
    // with.
    Forward(destroy, this);
    Teardown();
}

// Each handle is replaced by an empty one after its release, so a second call does not release it
// again.
void Launcher::Teardown() {
    destroy = nullptr;
    awake = nullptr;
    enable = nullptr;
    disable = nullptr;
    start = nullptr;
    if (metatable) {
        metatable.Release();
        metatable = {};
    }
    if (scriptEnv) {
        scriptEnv.Release();
        scriptEnv = {};
    }
}

framework::Routine Launcher::StartUp() {
    engine::Screen::SetSleepTimeout(engine::Screen::NeverSleep);
    engine::Application::SetTargetFrameRate(AppConst::GameFrameRate);
    if (!framework::GlobalWindowManager::Find())
        throw engine::NotFoundException("Not found the GlobalWindowManager.");
    context = &framework::Context::GetApplicationContext();
    auto& services = context->GetContainer();

    // Routines and results are named before co_await: GCC 12 can destroy a
    // temporary of a co_await expression twice.
    framework::Routine build = BuildResources();
    // Later steps read the `resources` member that this routine sets, so it has to finish first.
    co_await std::move(build);
    services.Register<framework::ResourceService>(resources);
    // Registered by type and by name, so a lookup of either kind finds the same object; the
    // services below follow this pattern.
    services.RegisterName("ResourceService", resources, typeid(framework::ResourceService));

    // Data contexts are set directly on views here; the binding needs no
    // service of its own to start.
#ifdef FERLOW_HAS_VIEW_LOCATOR
    auto locator = std::make_shared<FerlowUIViewLocator>();
    services.Register<framework::IUIViewLocator>(locator);
    services.RegisterName("UIViewLocator", locator, typeid(framework::IUIViewLocator));
#endif

    auto localization = framework::Localization::Current();
    // The culture is set before the provider is added, and the await below holds back the
    // remaining steps until the provider's load has ended.
    localization->SetCulture(framework::Locale::GetCultureInfoByLanguage(engine::Application::systemLanguage()));
    auto provider = std::make_shared<framework::XmlLocalizationDataProvider>(engine::Application::dataPath(),
                                                                             "LuaLocalizations");
    auto loaded = localization->AddDataProvider(provider);
    co_await loaded;
    services.Register<framework::Localization>(localization);
    services.RegisterName("Localization", localization, typeid(framework::Localization));

    framework::LogManager::Default()->SetLevel(logLevel);
    auto factory = std::make_shared<framework::LogFactory>();
    factory->SetLevel(logLevel);
    framework::LogManager::Registry(factory);

    auto loader = std::make_shared<LuaLoader>(modules);
    framework::Routine initialize = loader->Initialize(resources);
    // Awaited before LoadMainScript, whose chunk calls `require` and needs the module bundles in
    // place.
    co_await std::move(initialize);
    services.Register<LuaLoader>(loader);
    services.RegisterName("LuaLoader", loader, typeid(LuaLoader));

    LoadMainScript();

    // Read after the main script has run, so that a global defined by its modules is found, and
    // before `awake`, so that the script can already receive pushed messages there. The field is
    // static: a later Launcher's start-up overwrites it.
    platformUtil = lua::LuaEnv::Shared().Global<std::shared_ptr<LuaFramework::ILuaPlatformUtil>>("PlatformUtil");
    Forward(awake, this);
}

framework::Routine Launcher::BuildResources() {
    engine::Debug::Log(std::string("Application.platform:") +
                       engine::RuntimePlatformName(engine::Application::platform()));
    resources = MakeResources(key, iv);
    // The co_return is what makes this function a coroutine; nothing in it suspends.
    co_return;
}

std::shared_ptr<framework::ResourceService> Launcher::MakeResources(const std::string& key, const std::string& iv) {
    auto manifest = std::make_shared<framework::BundleManifest>(framework::BundleManifest::LoadLatest("app"));
    manifest->SetActiveVariants({"", "hd"});
    auto parser = std::make_shared<framework::PathParser>(manifest);
    auto decryptor = std::make_shared<framework::AesCtrStreamDecryptor>(key, iv);
    // The false turns the engine's bundle cache off: the builder skips its cache branch and goes
    // straight to the storable and read-only folders.
    auto builder = std::make_shared<Res::FerlowBundleLoaderBuilder>(
        framework::Uri(framework::BundleFolders::ReadOnlyFolder()), false, decryptor);
    auto manager = std::make_shared<framework::BundleManager>(manifest, builder);
    auto resources = std::make_shared<framework::ResourceService>(parser, manager);
    resources->ServeTemplateSprites();
    return resources;
}

namespace {
// The module form of the main script returns extends(target, cls). A game
// that defines its own global `extends` (before or while its main module
// loads) keeps it; otherwise this one gives the module's table, with the
// component as its field "target", reading everything else from the module.
constexpr const char* kDefaultExtends = R"lua(
if extends == nil then
    function extends(target, cls)
        if type(cls) ~= "table" then
            error("extends: the main module must return a table, got " .. type(cls), 2)
        end
        return setmetatable({target = target}, {__index = cls})
    end
end
)lua";
}  // namespace

// Runs without a separate environment, so `extends` becomes a true global, which the main chunk
// reaches through scriptEnv's __index. The "=" makes Lua show the chunk name as it stands in
// messages.
void Launcher::InstallDefaultExtends(lua::LuaEnv& env) { env.DoString(kDefaultExtends, "=extends"); }

void Launcher::LoadMainScript() {
    auto& env = lua::LuaEnv::Shared();
    // The chunk gets this table as its environment: global names it assigns stay in here, while
    // names it lacks are looked up in the real globals.
    scriptEnv = env.NewTable();
    {
        lua::LuaTable meta = env.NewTable();
        meta.Set("__index", env.Globals());
        scriptEnv.SetMetatable(meta);
        meta.Release();  // Lua keeps it as the metatable
    }
    // The generated module chunk below passes this `target` to `extends`.
    scriptEnv.Set("target", this);
    std::string chunk;
    if (script.kind == ScriptReference::Module) {
        if (script.module.empty()) throw engine::ArgumentException("The Launcher has no main module to run.");
        // For a module named "main" the chunk reads: local cls = require("main");return
        // extends(target,cls);
        chunk = fmt::format("local cls = require(\"{0}\");return extends(target,cls);", script.module);
    } else {
        if (script.text.empty()) throw engine::ArgumentException("The Launcher has no main script text.");
        chunk = script.text;
    }
    InstallDefaultExtends(env);
    // Lua errors quote this name; on an object called Boot it is "Launcher(Boot)".
    std::string name = fmt::format("{0}({1})", "Launcher", gameObject() ? gameObject()->Name() : std::string());
    auto results = env.DoString(chunk, name, scriptEnv);
    // Holds for both kinds: a script text must itself return exactly one table. Returning nothing,
    // two values or another type ends the start-up with an error.
    if (results.size() != 1 || results[0].Type() != LUA_TTABLE) throw engine::Exception("");
    metatable = results[0].As<lua::LuaTable>();
    awake = metatable.Get<Callback>("awake");
    enable = metatable.Get<Callback>("enable");
    disable = metatable.Get<Callback>("disable");
    start = metatable.Get<Callback>("start");
    destroy = metatable.Get<Callback>("destroy");
    pause = metatable.Get<Callback>("pause");
    resume = metatable.Get<Callback>("resume");
    update = metatable.Get<Callback>("update");
    quit = metatable.Get<Callback>("quit");
}

void RegisterStartupComponents() {
    engine::ComponentRegistry::Instance().Register<Launcher>("Script.Launcher", [](Launcher& l,
                                                                                   const engine::SerializedFields& f) {
        // Without a "script" field the defaults stay, a Module kind with an empty name, and the
        // error comes only when LoadMainScript runs.
        if (const auto* s = f.Raw("script")) {
            if (!s->IsObject()) f.Fail("script", "expected {\"kind\": 0, \"text\": ...} or {\"kind\": 1, \"module\": ...}");
            engine::SerializedFields sf(s, f.File(), f.PlaceOf("script"), nullptr);
            l.script.kind = sf.Int("kind", ScriptReference::Module);
            // LoadMainScript tests only for Module, so without this check a kind of 2 would be run
            // as script text.
            if (l.script.kind != ScriptReference::Text && l.script.kind != ScriptReference::Module)
                sf.Fail("kind", "expected 0 (script text) or 1 (module name)");
            l.script.text = sf.String("text");
            l.script.module = sf.String("module");
            // Has to follow the reads above, since it judges the fields by which of them have been
            // read.
            sf.RequireAllRead("Script.Launcher's script");
        }
    });
}

}  // namespace Script
