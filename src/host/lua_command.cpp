#include "host/lua_command.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "dev_aids/test.hpp"
#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"
#include "framework/context.hpp"
#include "host/app_package.hpp"
#include "host/cli.hpp"
#include "host/commands.hpp"
#include "host/module_searchers.hpp"
#include "host/package_start.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"
#include "startup/launcher.hpp"

namespace host {

namespace {

struct LogEntry {
    int type;
    std::string message;
};

// What `host` needs while the file runs.
struct HostState {
    std::vector<LogEntry> logs;
};
HostState* g_state = nullptr;

int HostLogs(lua_State* L) {
    return lua::Boundary(L, [](lua_State* L) -> int {
        const auto& logs = g_state ? g_state->logs : std::vector<LogEntry>{};
        lua_createtable(L, static_cast<int>(logs.size()), 0);
        for (size_t i = 0; i < logs.size(); ++i) {
            lua_createtable(L, 0, 2);
            lua_pushinteger(L, logs[i].type);
            lua_setfield(L, -2, "type");
            lua_pushlstring(L, logs[i].message.data(), logs[i].message.size());
            lua_setfield(L, -2, "message");
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
        return 1;
    });
}

int HostRequestQuit(lua_State* L) {
    return lua::Boundary(L, [](lua_State* L) -> int {
        engine::Application::Quit(static_cast<int>(lua::Stack<int>::Get(L, 1)));
        return 0;
    });
}

// The waiting helpers yield to the driver below, one frame per yield.
constexpr const char* kHostPrelude = R"lua(
local host, requestQuit = ...
function host.frames(n)
    for _ = 1, (n or 1) do coroutine.yield() end
end
local function isDone(result)
    local ok, done = pcall(function() return result.IsDone end)
    if not ok or type(done) ~= "boolean" then
        error("host.await: not an asynchronous result (" .. tostring(result) .. ")", 3)
    end
    return done
end
function host.await(result)
    if result == nil then error("host.await: no result", 2) end
    while not isDone(result) do coroutine.yield() end
    local e = result.Exception
    if e then error(tostring(e), 2) end
    return result.Result
end
function host.quit(code)
    requestQuit(code or 0)
    if coroutine.isyieldable() then coroutine.yield() end
end
)lua";

const lua::MemberInfo kHostInfo{"host"};

// A start-up that has not ended after this many frames is taken as stuck.
constexpr int kMaxStartUpFrames = 600;

void InstallHost(lua_State* L) {
    lua_newtable(L);
    const int host = lua_gettop(L);
    lua_pushlightuserdata(L, const_cast<lua::MemberInfo*>(&kHostInfo));
    lua_pushcclosure(L, &HostLogs, 1);
    lua_setfield(L, host, "logs");
    if (luaL_loadbufferx(L, kHostPrelude, std::strlen(kHostPrelude), "=host", "t") != LUA_OK)
        throw engine::InvalidOperationException(lua::LuaEnv::ErrorText(L, -1));
    lua_pushvalue(L, host);
    lua_pushlightuserdata(L, const_cast<lua::MemberInfo*>(&kHostInfo));
    lua_pushcclosure(L, &HostRequestQuit, 1);
    if (lua_pcall(L, 2, 0, 0) != LUA_OK) throw engine::InvalidOperationException(lua::LuaEnv::ErrorText(L, -1));
    lua_setglobal(L, "host");
}

void InstallArgs(lua_State* L, const LuaCommandOptions& o) {
    lua_createtable(L, static_cast<int>(o.args.size()), 1);
    lua_pushlstring(L, o.file.data(), o.file.size());
    lua_rawseti(L, -2, 0);
    for (size_t i = 0; i < o.args.size(); ++i) {
        lua_pushlstring(L, o.args[i].data(), o.args[i].size());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setglobal(L, "arg");
}

// Resumes the file's coroutine once per frame until it ends, raises or the
// run is asked to quit. Returns the exit status.
int Drive(engine::Engine& eng, lua_State* L, lua_State* co, int nargs) {
    while (true) {
        int nres = 0;
        const int status = lua_resume(co, L, nargs, &nres);
        nargs = 0;
        if (status == LUA_OK) return engine::Application::IsQuitRequested() ? engine::Application::ExitCode() : 0;
        if (status != LUA_YIELD) {
            std::string message = lua::LuaEnv::ErrorText(co, -1);
            luaL_traceback(L, co, message.c_str(), 0);
            std::cerr << lua_tostring(L, -1) << "\n";
            lua_pop(L, 1);
            return 1;
        }
        lua_pop(co, nres);
        if (engine::Application::IsQuitRequested()) return engine::Application::ExitCode();
        eng.Step();
        if (engine::Application::IsQuitRequested()) return engine::Application::ExitCode();
    }
}

// With a package, scripts reach its bundles as the game does: the resource
// service of its latest "app" manifest, decrypted with the package's key, so
// the view locator and the resource paths work. A package without bundles
// has no manifest, and then no resource service.
void RegisterPackageResources(const AppPackage& pkg) {
    if (!std::filesystem::exists(framework::BundleFolders::ReadOnlyFolder() + framework::BundleManifest::FileName("app")) &&
        !std::filesystem::exists(framework::BundleFolders::StorableFolder() + framework::BundleManifest::FileName("app")))
        return;
    auto resources = Script::Launcher::MakeResources(pkg.bundleKey, pkg.bundleIv);
    auto& services = framework::Context::GetApplicationContext().GetContainer();
    services.Register<framework::ResourceService>(resources);
    services.RegisterName("ResourceService", resources, typeid(framework::ResourceService));
}

}  // namespace

int RunLuaFile(const LuaCommandOptions& options) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::cerr << "ferlow lua: cannot read " << options.file << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();

    if (options.start && options.app.empty()) {
        std::cerr << "ferlow lua: --start needs --app APP (the package whose start-up runs)\n";
        return 2;
    }
    AppPackage pkg;
    if (!options.app.empty()) {
        try {
            pkg = LoadAppPackage(options.app);
            RunOptions run;
            run.dataDir = options.dataDir;
            ApplyAppPackage(pkg, run);
            // With --start the Launcher builds and registers them itself.
            if (!options.start) RegisterPackageResources(pkg);
        } catch (const std::exception& e) {
            std::cerr << "ferlow lua: " << e.what() << "\n";
            return 2;
        }
    } else if (!options.dataDir.empty()) {
        const std::string dir = std::filesystem::absolute(options.dataDir).string();
        std::error_code ec;
        std::filesystem::create_directories(dir + "/cache", ec);
        engine::Application::SetFolders(engine::Application::dataPath(), dir,
                                        engine::Application::streamingAssetsPath(), dir + "/cache");
    }
    ConfigureLauncher(pkg, options.logLevel);
    if (options.logLevel) framework::LogManager::GetLogFactory()->SetLevel(*options.logLevel);
    RegisterAllComponents();
    Script::RegisterDevAidComponents();
    engine::Application::ResetQuit();

    HostState state;
    g_state = &state;
    int exitCode = 1;
    {
        engine::Engine eng;
        const int listener = engine::Debug::AddListener(
            [&state](const std::string& message, const std::string&, engine::LogType type) {
                state.logs.push_back({static_cast<int>(type), message});
            });
        // Objects the file creates live in this scene (or, with --start, the
        // package's first scene), so they get their lifecycle.
        std::string startFailure;
        if (options.start) {
            try {
                LoadFirstScene(eng, pkg);
                startFailure = WaitForStartUp(eng, kMaxStartUpFrames);
            } catch (const std::exception& e) {
                startFailure = e.what();
            }
        } else {
            eng.CreateScene("Lua");
        }
        if (!startFailure.empty()) {
            std::cerr << "ferlow lua: --start: " << startFailure << "\n";
            exitCode = 1;
        } else try {
            lua::LuaEnv& env = lua::LuaEnv::Shared();
            lua_State* L = env.State();
            RestrictModuleSearchers(L, ModuleSources::BundlesAndHelperPath);
            InstallHost(L);
            InstallArgs(L, options);
            lua_State* co = lua_newthread(L);
            lua::LuaRef keep(L, -1);
            lua_pop(L, 1);
            const std::string chunk = text.str();
            if (luaL_loadbufferx(co, chunk.data(), chunk.size(), ("@" + options.file).c_str(), "t") != LUA_OK) {
                std::cerr << lua::LuaEnv::ErrorText(co, -1) << "\n";
                exitCode = 1;
            } else {
                exitCode = Drive(eng, L, co, 0);
            }
        } catch (const std::exception& e) {
            std::cerr << "ferlow lua: " << engine::DescribeException(e) << "\n";
            exitCode = 1;
        }
        engine::Debug::RemoveListener(listener);
        eng.Shutdown();
        // Lua's objects go before the engine they may point into.
        lua::LuaEnv::ResetShared();
    }
    g_state = nullptr;
    engine::Application::ResetQuit();  // the status is taken: later runs in this process start clean
    return exitCode;
}

void AddLuaCommand(CLI::App& root, int& exitCode) {
    auto options = std::make_shared<LuaCommandOptions>();
    auto* cmd = root.add_subcommand("lua", "Run a Lua file headless inside the host, with every class bound");
    cmd->add_option("FILE", options->file, "The Lua file to run")->required();
    cmd->add_option("ARGS", options->args, "Arguments for the file (in `arg`; put -- before ones starting with -)");
    cmd->add_option("--app", options->app, "Load this application package's settings and folders first");
    cmd->add_flag("--start", options->start,
                  "With --app: build the package's first scene and run its start-up (bundles, localisation, "
                  "module loaders, main module) before the file");
    cmd->add_option("--data-dir", options->dataDir, "Writable data folder (default: the user's data folder)");
    AddLogLevelOption(cmd, options->logLevel);
    cmd->callback([options, &exitCode] {
        const auto& tail = ArgsAfterDoubleDash();
        options->args.insert(options->args.end(), tail.begin(), tail.end());
        exitCode = RunLuaFile(*options);
    });
}

}  // namespace host
