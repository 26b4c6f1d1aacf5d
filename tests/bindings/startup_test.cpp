// The start-up component and the Lua module loader, through real bundles made
// by the content build, a real scene and the shared Lua environment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bindings_fixture.hpp"
#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/content_build/content_builder.hpp"
#include "framework/context.hpp"
#include "framework/log_factory.hpp"
#include "framework/views/window_manager.hpp"
#include "startup/launcher.hpp"
#include "startup/lua_loader.hpp"
#include "support/temp_dir.hpp"

using Script::Launcher;
using Script::LuaLoader;

namespace {

// Packages are built with this key and vector, and Start hands the same pair to the Launcher
// unless a test passes another key. The two sides must agree for the encrypted bundles to load.
constexpr const char* kKey = "TestBundleKey-16";
constexpr const char* kIv = "TestBundleIv--16";

// The default main module. Its callbacks log as warnings, so tests can pick script output out of
// the start-up's own messages by log type. Its extends copies the class into a fresh table,
// leaving the module's table unchanged.
const char* kMain = R"(
function extends(target, cls)
    local t = {}
    for k, v in pairs(cls) do t[k] = v end
    return t
end
local M = {}
function M.awake(c) Logger.LogWarn("awake") end
function M.update(c) Logger.LogWarn("update") end
function M.destroy(c) Logger.LogWarn("destroy") end
return M
)";

// The type is kept next to the text because tests tell script output (warnings) from start-up
// progress (logs) and unhandled script errors (exceptions).
struct Logged {
    engine::LogType type;
    std::string text;
};

// A package folder with the five start-up module bundles; `extra` adds or
// replaces Lua files by asset path.
class StartupTest : public BindingsTest {
protected:
    // Services live in a container shared by the process, so it is emptied before each test;
    // otherwise Loader() could return the loader of an earlier one. The log level is read before
    // it is raised, so that TearDown can put it back.
    void SetUp() override {
        BindingsTest::SetUp();
        framework::Context::GetApplicationContext().GetContainer().Clear();
        framework::LogManager::Registry(nullptr);
        saved_level_ = framework::LogManager::Default()->Level();
        framework::LogManager::Default()->SetLevel(framework::LogLevel::All);
        // The callback captures this fixture, so it must be removed before the fixture is
        // destroyed. TearDown does that first.
        handle_ = engine::Debug::AddListener([this](const std::string& t, const std::string&, engine::LogType k) {
            logs_.push_back({k, t});
        });
    }
    void TearDown() override {
        engine::Debug::RemoveListener(handle_);
        framework::Context::GetApplicationContext().GetContainer().Clear();
        // The platform helper and the module bundle list are static members of Launcher and would
        // carry over into the next test. An empty list selects the default five bundles again.
        Launcher::platformUtil.reset();
        Launcher::SetModuleBundles({});
        // The start-up lowers the framework's log level; later tests in this
        // process expect it as it was.
        framework::LogManager::Default()->SetLevel(saved_level_);
        BindingsTest::TearDown();
    }

    // `extraBundles`: more entries for the content description's bundle list.
    void MakePackage(std::map<std::string, std::string> files, const std::string& extraBundles = {}) {
        std::map<std::string, std::string> all = {
            {"Assets/LuaScripts/app/main.lua", kMain},
            {"Assets/LuaScripts/mock/m.lua", "return 'mock'"},
            {"Assets/LuaScripts/test/t.lua", "return 'test'"},
            {"Assets/LuaScripts/hall/h.lua", "return 'hall'"},
            {"Assets/LuaScripts/game/g.lua", "return 'game'"},
        };
        // The caller's files go in last, so an entry with a default path replaces that file:
        // passing app/main.lua swaps the main module, while a new path adds a file beside the
        // defaults.
        for (auto& [k, v] : files) all[k] = v;
        for (auto& [path, text] : all) dir_.Write("content/" + path, text);
        // The game bundle is left unencrypted on purpose, so that each package mixes plain and
        // encrypted bundles. extraBundles is pasted directly after the last entry and must
        // therefore begin with a comma.
        dir_.Write("content/content.json", R"({"version": 1, "bundles": [
            {"name": "luascripts/app", "assets": ["Assets/LuaScripts/app/**"], "encrypted": true},
            {"name": "luascripts/mock", "assets": ["Assets/LuaScripts/mock/**"], "encrypted": true},
            {"name": "luascripts/test", "assets": ["Assets/LuaScripts/test/**"], "encrypted": true},
            {"name": "luascripts/hall", "assets": ["Assets/LuaScripts/hall/**"], "encrypted": true},
            {"name": "luascripts/game", "assets": ["Assets/LuaScripts/game/**"]})" + extraBundles + "]}");
        framework::BuildContent(dir_ / "content/content.json", dir_ / "pkg/StreamingAssets/bundles", kKey, kIv);
        dir_.Write("pkg/Resources/LuaLocalizations/default/s.xml",
                   R"(<resources><string name="hello">Hello</string></resources>)");
        // The application is pointed at the package inside the temporary folder. Calling
        // MakePackage again within a test writes to the same places, so the next Start sees the
        // new content.
        engine::Application::SetFolders((dir_ / "pkg").string(), (dir_ / "data").string(),
                                        (dir_ / "pkg/StreamingAssets").string(), (dir_ / "cache").string());
    }

    // Starts the scene: a global window manager (unless told otherwise) and a
    // Launcher running `script`; steps frames until the start-up ends.
    Launcher* Start(Script::ScriptReference script, bool windowManager = true, const char* key = kKey) {
        // The cipher settings are static and have to be in place before the Launcher wakes and
        // begins to load bundles.
        Launcher::SetCipherSettings(key, kIv);
        auto scene = eng_.CreateScene("Main");
        if (windowManager) engine::GameObject::Create("UI", scene.get())->AddComponent<framework::GlobalWindowManager>();
        // The object is built outside the scene and added once its script is set. Were it in the
        // scene from the beginning, the Launcher could wake without a script to run.
        auto go = engine::GameObject::Create("Boot");
        auto launcher = go->AddComponent<Launcher>();
        launcher->script = std::move(script);
        scene->AddRoot(go);
        // A fixed number of frames, with no check that the start-up has finished. The script's
        // update may have run many times by then, so tests should not rely on how often it logged.
        for (int i = 0; i < 20; ++i) eng_.Step();
        // The pointer does not own the component. It stays usable until the object is destroyed
        // and the engine has stepped.
        return launcher.get();
    }
    // A scene of four roots, the Launcher first or last, put in as a scene
    // file's roots are; the main script's awake looks every root up by name.
    void StartSceneWithLauncher(bool launcherFirst) {
        MakePackage({{"Assets/LuaScripts/app/main.lua", R"(
function extends(target, cls) return cls end
local M = {}
function M.awake(c)
    for _, name in ipairs({"UI", "First", "Boot", "Last"}) do
        Logger.LogWarn(name .. (Engine.GameObject.Find(name) and " found" or " missing"))
    end
end
return M
)"}});
        Launcher::SetCipherSettings(kKey, kIv);
        auto scene = eng_.CreateScene("Main");
        auto ui = engine::GameObject::Create("UI");
        ui->AddComponent<framework::GlobalWindowManager>();
        auto boot = engine::GameObject::Create("Boot");
        boot->AddComponent<Launcher>()->script = Module("app.main");
        std::vector<std::shared_ptr<engine::GameObject>> roots{ui, engine::GameObject::Create("First"),
                                                               engine::GameObject::Create("Last")};
        // With launcherFirst the order is Boot, UI, First, Last; otherwise it is UI, First, Last,
        // Boot. Either way the script must find all four names.
        roots.insert(launcherFirst ? roots.begin() : roots.end(), boot);
        // Adding the roots in one call is what is under test: the whole set has to be findable
        // before the Launcher among them wakes, wherever it stands in the list.
        scene->AddRoots(roots);
        for (int i = 0; i < 20; ++i) eng_.Step();
        for (const char* name : {"UI", "First", "Boot", "Last"})
            EXPECT_TRUE(Saw(std::string(name) + " found")) << name;
        EXPECT_FALSE(Saw(" missing"));
    }
    // The second field carries script text and the third a module name. The one that does not
    // apply stays empty.
    static Script::ScriptReference Module(std::string name) { return {Script::ScriptReference::Module, "", name}; }
    static Script::ScriptReference Text(std::string text) { return {Script::ScriptReference::Text, text, ""}; }

    // Keeps the order of arrival, so tests can compare the result with an exact sequence of
    // callbacks.
    std::vector<std::string> Lines(engine::LogType type) const {
        std::vector<std::string> out;
        for (auto& l : logs_)
            if (l.type == type) out.push_back(l.text);
        return out;
    }
    // Searches messages of all types for a substring. A short text can match an unrelated line, so
    // tests that need precision use Lines instead.
    bool Saw(const std::string& part) const {
        for (auto& l : logs_)
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    // The loader is registered by the start-up, so the result can be empty when that did not get
    // far enough. Tests assert it before use.
    std::shared_ptr<LuaLoader> Loader() {
        return framework::Context::GetApplicationContext().GetContainer().Resolve<LuaLoader>();
    }

    // Members are destroyed in reverse order, so declaring the folder first keeps the package
    // files on disk until the engine is gone.
    ferlow_test::TempDir dir_;
    engine::Engine eng_;
    std::vector<Logged> logs_;
    int handle_ = -1;
    framework::LogLevel saved_level_ = framework::LogLevel::All;
};

}  // namespace

TEST_F(StartupTest, StartsFromPackedBundlesAndForwardsTheLifecycle) {
    MakePackage({});
    Launcher* l = Start(Module("app.main"));
    std::vector<std::string> added;
    // The prefix is 24 characters long including its final space, so substr(24) leaves just the
    // module name: "AddLuaLoader moduleName app" gives "app".
    for (auto& line : Lines(engine::LogType::Log))
        if (line.rfind("AddLuaLoader moduleName ", 0) == 0) added.push_back(line.substr(24));
    // The order is checked as well as the names, because the loader registered first answers when
    // two bundles hold the same module.
    EXPECT_EQ(added, (std::vector<std::string>{"app", "mock", "test", "hall", "game"}));
    auto loader = Loader();
    ASSERT_TRUE(loader);
    for (const char* m : {"app", "mock", "test", "hall", "game"}) EXPECT_TRUE(loader->CheckLoaded(m)) << m;
    EXPECT_TRUE(Saw("awake"));
    EXPECT_TRUE(Saw("update"));
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::Screen::NeverSleep);
    EXPECT_TRUE(Saw("Application.platform:LinuxPlayer"));
    EXPECT_TRUE(l->HasScriptTable());
    EXPECT_FALSE(Launcher::platformUtil) << "no PlatformUtil global: none, and awake still ran";
    EXPECT_FALSE(Saw(kKey)) << "the cipher key is never logged";
}

TEST_F(StartupTest, MainScriptAwakeFindsObjectsListedAfterTheLauncher) { StartSceneWithLauncher(true); }

TEST_F(StartupTest, MainScriptAwakeFindsObjectsListedBeforeTheLauncher) { StartSceneWithLauncher(false); }

TEST_F(StartupTest, ModuleLoaderOrderRemovalAndReset) {
    MakePackage({{"Assets/LuaScripts/hall/ui/login.lua", "return 'login from hall'"}});
    Start(Module("app.main"));
    auto loader = Loader();
    ASSERT_TRUE(loader);
    // Any registered bundle answers: the module name does not choose one.
    EXPECT_EQ(Eval<std::string>("return require('hall.ui.login')"), "login from hall");
    EXPECT_EQ(Eval<std::string>("return require('game.g')"), "game") << "a plain bundle among encrypted ones";
    // An unknown module gives an empty optional and no exception, which leaves the caller free to
    // try elsewhere.
    EXPECT_FALSE(loader->CustomLoader("no.such.module").has_value());

    size_t before = logs_.size();
    loader->RemoveLuaLoader("nobody");
    // Removing a name that was never registered is harmless and still writes exactly one log line.
    EXPECT_EQ(logs_.size(), before + 1);
    EXPECT_EQ(logs_.back().text, "RemoveLuaLoader nobody\n");

    EXPECT_TRUE(loader->CheckLoaded("game"));
    loader->RemoveLuaLoader("game");
    EXPECT_FALSE(loader->CheckLoaded("game"));
    auto& services = framework::Context::GetApplicationContext().GetContainer();
    auto resources = services.Resolve<framework::ResourceService>();
    ASSERT_TRUE(resources);
    // Removal dropped the loader's entry, so the test fetches the bundle again through the
    // resource service. Loading is asynchronous and moves on with engine steps, hence the bounded
    // wait of ten frames.
    auto bundle = resources->LoadBundle("luascripts/game");
    for (int i = 0; i < 10 && !bundle->IsDone(); ++i) eng_.Step();
    ASSERT_TRUE(bundle->IsDone());
    loader->AddLuaLoader(std::string("game"), bundle->Result());
    EXPECT_TRUE(loader->CheckLoaded("game"));
    // Registering a name twice is an error and does not replace the first entry. The reset below
    // depends on this rule.
    EXPECT_THROW(loader->AddLuaLoader(std::string("game"), bundle->Result()), engine::ArgumentException);

    // Resetting without clearing: the first module is still there, so the
    // error is logged and nothing new is registered.
    logs_.clear();
    // The added entry would show up as a registered "extra" module if the reset got that far. It
    // stops at a module that is already registered, so "extra" must stay unknown.
    loader->GetInitLuaBundles()->Add("extra", "luascripts/mock");  // the live map
    auto reset = loader->ReSetInitLoader();
    // ReSetInitLoader returns a routine, which has to be started on the runner and then driven by
    // engine steps.
    framework::RoutineRunner::Instance().Start(std::move(reset));
    for (int i = 0; i < 10; ++i) eng_.Step();
    bool saw_error = false;
    for (auto& line : Lines(engine::LogType::Error))
        if (line.rfind("Load BundleManifest.Error:", 0) == 0) saw_error = true;
    EXPECT_TRUE(saw_error);
    EXPECT_FALSE(loader->CheckLoaded("extra"));

    loader->ClearAllLoader();
    for (const char* m : {"app", "mock", "test", "hall", "game"}) EXPECT_FALSE(loader->CheckLoaded(m));
    loader->ClearAllLoader();  // empty: nothing to do
}

TEST_F(StartupTest, MainChunkThatDoesNotReturnOneTableFailsBeforeAwake) {
    struct Case {
        const char* name;
        const char* chunk;
    } cases[] = {
        {"two tables", "return {awake = function() Logger.LogWarn('awake') end}, {}"},
        {"a string", "return 'nope'"},
        {"nothing", "local x = 1"},
    };
    MakePackage({});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs_.clear();
        // Each case starts a new Launcher that registers its services again, so those of the
        // previous case have to go first.
        framework::Context::GetApplicationContext().GetContainer().Clear();
        Launcher* l = Start(Text(c.chunk));
        EXPECT_FALSE(l->HasScriptTable());
        EXPECT_FALSE(Saw("awake"));
        EXPECT_FALSE(Lines(engine::LogType::Exception).empty()) << "reported as an unhandled error";
        // Destruction is deferred: the object is marked here and torn down in the next step.
        // Without that step the old Launcher would still be around when the next case creates its
        // scene.
        engine::Engine::Destroy(l->gameObject());
        eng_.Step();
    }
}

TEST_F(StartupTest, ModuleNameWithAQuoteBreaksTheChunk) {
    MakePackage({});
    // The module name becomes part of generated Lua text, inside double quotes. The quote in this
    // name closes the string early, so the chunk fails to compile and no script table is made.
    Launcher* l = Start(Module("app\".main"));
    EXPECT_FALSE(l->HasScriptTable());
    auto errors = Lines(engine::LogType::Exception);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("LuaException"), std::string::npos) << errors[0];
    // The chunk is named after the component and its game object, which lets a maintainer see from
    // the error which Launcher failed.
    EXPECT_NE(errors[0].find("Launcher(Boot)"), std::string::npos) << "the chunk name: " << errors[0];
}

TEST_F(StartupTest, GlobalsLandInTheEnvironmentTableAndLookupsFallThrough) {
    MakePackage({});
    // Set as a true Lua global before the start. The script reads it without declaring it, so the
    // lookup has to pass from its own environment table to the globals.
    Env().DoString("shared_global = 'from globals'");
    Launcher* l = Start(Text(R"(
        assigned = shared_global .. ' seen'
        return {awake = function(c) Logger.LogWarn(assigned) end}
    )"));
    EXPECT_TRUE(Saw("from globals seen"));
    EXPECT_EQ(l->ScriptEnvironment().Get<std::string>("assigned"), "from globals seen");
    // An assignment without "local" stays in the script's environment table. Seen from ordinary
    // Lua code the name is nil, which arrives here as an empty optional.
    EXPECT_FALSE(Eval<std::optional<std::string>>("return assigned").has_value()) << "not a Lua global";
}

TEST_F(StartupTest, MissingCallbacksAreNoOpsAndQuitStillLogs) {
    MakePackage({});
    Launcher* l = Start(Text("return {}"));
    EXPECT_TRUE(l->HasScriptTable());
    eng_.Step();  // no update function: nothing happens
    // Cleared so that the message found below can only come from the shutdown.
    logs_.clear();
    eng_.Shutdown();
    EXPECT_TRUE(Saw("游戏退出"));
}

TEST_F(StartupTest, DestroyRunsBeforeTheTablesAreReleased) {
    MakePackage({});
    Launcher* l = Start(Text(R"(
        local t = {name = 'kept'}
        function t.destroy(c) Logger.LogWarn('destroy sees ' .. t.name) end
        function t.quit(c) Logger.LogWarn('quit') end
        return t
    )"));
    ASSERT_TRUE(l->HasScriptTable());
    eng_.Shutdown();
    EXPECT_TRUE(Saw("quit"));
    EXPECT_TRUE(Saw("destroy sees kept"));
}

TEST_F(StartupTest, FailuresBeforeTheScriptLeaveEveryCallbackUnset) {
    struct Case {
        const char* name;
        bool windowManager;
        const char* key;
        const char* expected;
    } cases[] = {
        {"no global window manager", false, kKey, "Not found the GlobalWindowManager."},
        {"wrong cipher key", true, "WrongBundleKey16", "app"},
    };
    MakePackage({});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs_.clear();
        framework::Context::GetApplicationContext().GetContainer().Clear();
        Launcher* l = Start(Module("app.main"), c.windowManager, c.key);
        // Both failures happen before the main script runs, so there is no table to forward
        // callbacks to and the frames stepped by Start must pass quietly.
        EXPECT_FALSE(l->HasScriptTable());
        EXPECT_FALSE(Saw("awake"));
        EXPECT_TRUE(Saw(c.expected));
        engine::Engine::Destroy(l->gameObject());
        eng_.Step();
    }
}

TEST_F(StartupTest, FocusAndPauseAreForwardedIndependently) {
    MakePackage({});
    Launcher* l = Start(Text(R"(
        local t = {}
        function t.pause(c) Logger.LogWarn('pause') end
        function t.resume(c) Logger.LogWarn('resume') end
        return t
    )"));
    ASSERT_TRUE(l->HasScriptTable());
    logs_.clear();
    // Going to the background reports both a focus loss and a pause.
    eng_.SendApplicationFocus(false);
    eng_.SendApplicationPause(true);
    eng_.SendApplicationPause(false);
    eng_.SendApplicationFocus(true);
    // Four events give four callbacks: focus lost and pause set each call pause, then pause
    // cleared and focus regained each call resume. Nothing is merged, so a script must cope with
    // two pauses in a row.
    EXPECT_EQ(Lines(engine::LogType::Warning), (std::vector<std::string>{"pause", "pause", "resume", "resume"}));
}

TEST_F(StartupTest, AnErrorInAwakeStillLeavesTheLaterMomentsForwarded) {
    MakePackage({});
    Launcher* l = Start(Text(R"(
        local t = {}
        function t.awake(c) error('awake broke') end
        function t.update(c) Logger.LogWarn('update after a failed awake') end
        return t
    )"));
    // The table was accepted before awake was called, so an error in awake is logged without
    // discarding it and update keeps being forwarded.
    EXPECT_TRUE(l->HasScriptTable());
    EXPECT_TRUE(Saw("awake broke"));
    EXPECT_TRUE(Saw("update after a failed awake"));
}

// The content build keeps an asset in one bundle, but a package put together
// from two builds can hold one module in two bundles: the bundle registered
// first ("mock" before "test") answers.
TEST_F(StartupTest, AModuleInTwoBundlesComesFromTheOneRegisteredFirst) {
    // The path lies under mock/, so the first build packs the module into the "mock" bundle.
    MakePackage({{"Assets/LuaScripts/mock/shared/both.lua", "return 'from mock'"}});
    // A second build whose "test" bundle holds the same module path with
    // other text; its bundle file and manifest entry replace the first's.
    dir_.Write("other/Assets/LuaScripts/mock/shared/both.lua", "return 'from test'");
    // The same asset path is assigned to the "test" bundle here. The content build would not put
    // one asset in two bundles, which is why two builds are combined.
    dir_.Write("other/content.json", R"({"version": 1, "bundles": [
        {"name": "luascripts/test", "assets": ["Assets/LuaScripts/mock/shared/**"], "encrypted": true}]})");
    framework::BuildContent(dir_ / "other/content.json", dir_ / "other-out", kKey, kIv);
    const std::string folder = (dir_ / "pkg/StreamingAssets/bundles").string();
    auto manifest = framework::BundleManifest::Load(folder + "/manifest_app.dat");
    auto other = framework::BundleManifest::Load((dir_ / "other-out/manifest_app.dat").string());
    // The first build already wrote a test.bundle at this place, so the copy needs permission to
    // overwrite it.
    std::filesystem::copy_file(dir_ / "other-out/luascripts/test.bundle", folder + "/luascripts/test.bundle",
                               std::filesystem::copy_options::overwrite_existing);
    std::vector<framework::BundleInfoPtr> infos;
    // The manifest entry has to change together with the file, because the first build's entry
    // describes the bundle that was just replaced. The other entries are kept in their order.
    for (auto& info : manifest.GetAll())
        infos.push_back(info->Name == "luascripts/test" ? other.GetBundleInfo("luascripts/test") : info);
    framework::BundleManifest(manifest.Version(), manifest.DefaultVariant(), infos).Save(folder + "/manifest_app.dat");

    Start(Module("app.main"));
    auto loader = Loader();
    ASSERT_TRUE(loader);
    EXPECT_EQ(Eval<std::string>("return require('mock.shared.both')"), "from mock");
    loader->RemoveLuaLoader("mock");
    // The loader is asked directly because require would return the value it cached above.
    // CustomLoader yields the module's source text and not its result, hence the whole return
    // statement.
    EXPECT_EQ(loader->CustomLoader("mock.shared.both"), std::optional<std::string>("return 'from test'"));
}

TEST_F(StartupTest, ScriptsReachTheServicesTheStartUpRegistered) {
    MakePackage({});
    Start(Module("app.main"));
    EXPECT_TRUE(Eval<bool>("return Framework.Context.GetService('LuaLoader'):CheckLoaded('game')"));
    // The service and the current localisation must be the same object, so that a script sees the
    // same texts whichever way it reaches them.
    EXPECT_TRUE(Eval<bool>("return Framework.Context.GetService('Localization') == Framework.Localization.Current()"));
    EXPECT_TRUE(Eval<bool>("return Framework.Context.GetService('UIViewLocator') ~= nil"));
    EXPECT_TRUE(Eval<bool>("return Framework.Context.GetService('NoSuchService') == nil"));
    // This service does exist in the container, but it is not exposed to scripts. Asking for it
    // raises an error, unlike an unknown name, which gives nil.
    EXPECT_TRUE(Eval<bool>(R"(
        local ok, err = pcall(Framework.Context.GetService, 'ResourceService')
        return not ok and err:find('is not reachable from Lua', 1, true) ~= nil)"));
}

// The script's teardown moments get the component itself, whole: its game
// object and name are still there while its own disable and destroy run.
TEST_F(StartupTest, TeardownCallbacksReceiveTheComponentStillValid) {
    MakePackage({});
    Launcher* l = Start(Text(R"(
        local t = {}
        local function describe(moment, c)
            Logger.LogWarn(moment .. ' ' .. tostring(c ~= nil) .. ' ' .. c.gameObject.name .. ' '
                .. tostring(Engine.Object.IsNull(c)) .. ' ' .. tostring(c.gameObject.transform ~= nil))
        end
        function t.disable(c) describe('disable', c) end
        function t.destroy(c) describe('destroy', c) end
        return t
    )"));
    ASSERT_TRUE(l->HasScriptTable());
    logs_.clear();
    engine::Engine::Destroy(l->gameObject());
    eng_.Step();
    // The fields are the moment, whether the component is non-nil, the object's name, whether the
    // engine counts the component as null, and whether the transform is present. An object already
    // half torn down would change one of the last three or raise an error.
    EXPECT_EQ(Lines(engine::LogType::Warning),
              (std::vector<std::string>{"disable true Boot false true", "destroy true Boot false true"}));
    EXPECT_TRUE(Lines(engine::LogType::Exception).empty());
}

// Whether the start-up finishes inside the wake (a culture with nothing more
// to load) or frames later (a second culture's documents), the first enable
// and the start moment never reach the script; later enables do.
TEST_F(StartupTest, FirstEnableAndStartAreNeverForwardedWhateverTheCulture) {
    struct Case {
        const char* locale;
        const char* greeting;
    } cases[] = {{"en_US.UTF-8", "Hello"}, {"zh_CN.UTF-8", "你好"}};
    MakePackage({});
    dir_.Write("pkg/Resources/LuaLocalizations/zh-CN/s.xml",
               R"(<resources><string name="hello">你好</string></resources>)");
    // The system language is shared by the process, so it is saved before the loop and restored
    // after the last case.
    const auto saved = engine::Application::systemLanguage();
    for (auto& c : cases) {
        SCOPED_TRACE(c.locale);
        logs_.clear();
        framework::Context::GetApplicationContext().GetContainer().Clear();
        engine::Application::SetSystemLanguage(engine::LanguageFromLocale(c.locale));
        Launcher* l = Start(Text(R"(
            local t = {}
            for _, m in ipairs({'awake', 'enable', 'start', 'disable'}) do
                t[m] = function(c) Logger.LogWarn(m) end
            end
            local awake = t.awake
            function t.awake(c) awake(c) Logger.LogWarn(Framework.Localization.Current():Get('hello')) end
            return t
        )"));
        ASSERT_TRUE(l->HasScriptTable());
        // The first enable has passed by now without reaching the script. Switching the component
        // off and on produces the first pair that does.
        l->SetEnabled(false);
        l->SetEnabled(true);
        // The script's lines only (the shared localisation may warn about a
        // package of an earlier test).
        auto lines = Lines(engine::LogType::Warning);
        // rfind with position 0 matches at the start only, so this drops lines that begin with
        // "Localization:" and keeps those that merely contain it.
        std::erase_if(lines, [](const std::string& s) { return s.rfind("Localization:", 0) == 0; });
        // For the first case the sequence is awake, Hello, disable, enable. An enable before the
        // disable, or a start anywhere, would mean that an early moment was forwarded.
        EXPECT_EQ(lines, (std::vector<std::string>{"awake", c.greeting, "disable", "enable"}));
        engine::Engine::Destroy(l->gameObject());
        eng_.Step();
    }
    engine::Application::SetSystemLanguage(saved);
}

// The main module need not define `extends`: the host's default gives the
// module's table with the component as "target"; a module's own wins.
TEST_F(StartupTest, TheDefaultExtendsServesAModuleWithoutOneAndItsOwnWins) {
    struct Case {
        const char* name;
        const char* main;
        // Just the beginning of the warning lines, because a script with an update callback goes
        // on logging with each frame.
        std::vector<std::string> expected;
    } cases[] = {
        {"default", R"(
            local M = {}
            function M.awake(c) Logger.LogWarn('awake ' .. tostring(rawget(M, 'target') == nil)) end
            function M.update(c) Logger.LogWarn('update') end
            return M)",
         {"awake true", "update"}},
        {"its own", R"(
            function extends(target, cls) Logger.LogWarn('own extends') return cls end
            return {awake = function(c) Logger.LogWarn('awake') end})",
         {"own extends", "awake"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Modules define extends as a Lua global, and the Lua environment is shared, so one left
        // by an earlier case or test would hide the host's default.
        Env().DoString("extends = nil");
        MakePackage({{"Assets/LuaScripts/app/main.lua", c.main}});
        logs_.clear();
        framework::Context::GetApplicationContext().GetContainer().Clear();
        Launcher* l = Start(Module("app.main"));
        EXPECT_TRUE(l->HasScriptTable());
        EXPECT_TRUE(Lines(engine::LogType::Exception).empty());
        auto lines = Lines(engine::LogType::Warning);
        // Cuts the log to the expected length: the default case logs "awake true" and then one
        // "update" after another, and the first two are compared. If fewer lines were logged, they
        // stay as they are and the comparison fails.
        lines.resize(std::min(lines.size(), c.expected.size()));
        EXPECT_EQ(lines, c.expected);
        // In both cases the component is also placed in the script's environment as "target", so
        // it does not depend on which extends ran.
        EXPECT_EQ(l->ScriptEnvironment().Get<lua::LuaRef>("target").Type(), LUA_TUSERDATA);
        engine::Engine::Destroy(l->gameObject());
        eng_.Step();
        // require caches modules by name. Without this the next case would get the previous
        // module's table back and its new main.lua would never run.
        Env().DoString("package.loaded['app.main'] = nil");
    }
    // A module that returns no table is named in the error.
    Env().DoString("extends = nil");
    MakePackage({{"Assets/LuaScripts/app/main.lua", "return 42"}});
    logs_.clear();
    framework::Context::GetApplicationContext().GetContainer().Clear();
    Launcher* l = Start(Module("app.main"));
    EXPECT_FALSE(l->HasScriptTable());
    // The default extends receives the number 42 and reports the type it got, which points at the
    // main module and not at the Launcher.
    EXPECT_TRUE(Saw("extends: the main module must return a table, got number"));
}

// app.json's settings can name the module bundles; "lib" then serves
// require("lib.x") and the default five are not loaded unless named.
TEST_F(StartupTest, TheNamedModuleBundlesLoadInsteadOfTheDefaultFive) {
    // No default bundle covers the lib folder, so the content description needs a sixth entry to
    // pack this file.
    MakePackage({{"Assets/LuaScripts/lib/x.lua", "return 'from lib'"}},
                R"(, {"name": "luascripts/lib", "assets": ["Assets/LuaScripts/lib/**"], "encrypted": true})");
    // Has to be set before Start, since the Launcher uses the list while it loads. "app" must be
    // named too, because the main module comes from it.
    Launcher::SetModuleBundles({"app", "lib"});
    Start(Module("app.main"));
    auto loader = Loader();
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader->CheckLoaded("app"));
    EXPECT_TRUE(loader->CheckLoaded("lib"));
    // The mock bundle is in the package all the same. It is not registered because the list
    // replaces the default five and does not add to them.
    EXPECT_FALSE(loader->CheckLoaded("mock"));
    EXPECT_EQ(Eval<std::string>("return require('lib.x')"), "from lib");
    EXPECT_TRUE(Saw("awake"));
}
