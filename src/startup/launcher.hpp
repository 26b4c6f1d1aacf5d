#pragma once
// The start-up component of the first scene: prepares the screen and frame
// rate, builds the bundle resources, registers the shared services, loads
// the localisation and the Lua module bundles, runs the main script and then
// forwards every lifecycle moment to the script's table.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "framework/context.hpp"
#include "framework/log_factory.hpp"
#include "framework/resources/resource_service.hpp"
#include "framework/routine.hpp"
#include "lua/lua_ref.hpp"
#include "startup/ilua_platform_util.hpp"

namespace Script {

// Which Lua script the component runs: its own text, or a module by name.
struct ScriptReference {
    enum Kind : int { Text = 0, Module = 1 };
    int kind = Module;
    std::string text;    // kind 0
    std::string module;  // kind 1
};

class Launcher : public engine::Cloneable<Launcher, engine::Behaviour> {
public:
    using Callback = std::function<void(Launcher*)>;

    const char* TypeName() const override { return "Script.Launcher"; }

    ScriptReference script;
    static inline std::shared_ptr<LuaFramework::ILuaPlatformUtil> platformUtil;

    // The bundle cipher's key and IV (16 ASCII characters each) that the next
    // Launcher made takes; the host sets them from the package's settings.
    static void SetCipherSettings(std::string key, std::string iv);
    // The start-up module bundles ("luascripts/<module>") that the next
    // Launcher made loads; empty: app, mock, test, hall and game.
    static void SetModuleBundles(std::vector<std::string> modules);
    // The framework's log level from the end of the start-up on (warn unless
    // the host is told otherwise, as with `--log-level`).
    static void SetFrameworkLogLevel(framework::LogLevel level);
    // Whether the start-up sequence has ended, and whether it failed.
    bool StartUpEnded() const { return startUpEnded; }
    bool StartUpFailed() const { return startUpFailed; }
    // The bundle resources of the application's folders: the latest "app"
    // manifest with the variants "" and "hd", bundles decrypted with the
    // given key and IV. Throws when the manifest cannot be read.
    static std::shared_ptr<framework::ResourceService> MakeResources(const std::string& key, const std::string& iv);
    // Runs when a Launcher's start-up ends with an error, after the error is
    // logged (the component itself only logs and forwards nothing): the host
    // ends a headless run with it. Empty: nothing runs.
    using StartUpFailedHandler = std::function<void(const std::string& error)>;
    static void SetStartUpFailedHandler(StartUpFailedHandler handler);

    Launcher();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // For tests and the scripts' own checks.
    bool HasScriptTable() const { return static_cast<bool>(metatable); }
    const lua::LuaTable& ScriptEnvironment() const { return scriptEnv; }
    const std::shared_ptr<framework::ResourceService>& Resources() const { return resources; }

private:
    framework::Routine StartUp();
    framework::Routine BuildResources();
    void LoadMainScript();
public:
    // Defines the global `extends` of the main module's chunk unless the
    // scripts have one.
    static void InstallDefaultExtends(lua::LuaEnv& env);
private:
    void Teardown();
    static void Forward(const Callback& cb, Launcher* self);

    lua::LuaTable scriptEnv;
    lua::LuaTable metatable;
    Callback awake, enable, disable, start, destroy, pause, resume, update, quit;
    framework::Context* context = nullptr;
    std::string iv;
    std::string key;
    std::vector<std::string> modules;
    framework::LogLevel logLevel;
    bool startUpEnded = false;
    bool startUpFailed = false;
    std::shared_ptr<framework::ResourceService> resources;
    bool enabledBefore = false;  // the first enable is never forwarded
};

// Registers "Script.Launcher" with the component registry.
void RegisterStartupComponents();

}  // namespace Script
