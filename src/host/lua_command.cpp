#include "host/lua_command.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "dev_aids/test.hpp"
#include "engine/application.hpp"
#include "engine/clock.hpp"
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
    engine::Engine* engine = nullptr;
    std::vector<LogEntry> logs;
    bool stepping = false;  // a frame is running: waiting now would nest frames
};
HostState* g_state = nullptr;

// The error value that ends the file when a quit was asked for (host.quit,
// or the application quitting during a frame); one per process.
char g_quit_marker;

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

// requestQuit(code): asks for the quit; true when a frame is running (the
// file then ends after it), false when the caller should end the file now.
int HostRequestQuit(lua_State* L) {
    return lua::Boundary(L, [](lua_State* L) -> int {
        engine::Application::Quit(static_cast<int>(lua::Stack<int>::Get(L, 1)));
        lua_pushboolean(L, g_state && g_state->stepping);
        return 1;
    });
}

// step(name): runs one frame from inside the call, so the file itself stays on
// the main thread. Returns true when a quit was asked for. Refused while a
// frame runs (a callback or routine of that frame waiting would nest frames).
int HostStep(lua_State* L) {
    return lua::Boundary(L, [](lua_State* L) -> int {
        if (!g_state || !g_state->engine) throw lua::ScriptError("host: the run is over");
        if (g_state->stepping)
            throw lua::ScriptError(lua::Stack<std::string>::Get(L, 1) +
                                   ": cannot wait inside a frame (called from a callback or routine while the host "
                                   "steps frames; wait from the file itself)");
        if (!engine::Application::IsQuitRequested()) {
            g_state->stepping = true;
            struct Reset {
                ~Reset() { g_state->stepping = false; }
            } reset;
            g_state->engine->Step();
        }
        lua_pushboolean(L, engine::Application::IsQuitRequested());
        return 1;
    });
}

// now(): monotonic seconds of the engine's clock.
int HostNow(lua_State* L) {
    lua_pushnumber(L, static_cast<double>(engine::Clock::Current().MonotonicNanos()) / 1e9);
    return 1;
}

// pause(deadline): sleeps until the next millisecond or the deadline, whichever
// comes first; false once the deadline is reached. Waits step frames this
// often, so they notice work done on other threads soon without spinning.
int HostPause(lua_State* L) {
    auto& clock = engine::Clock::Current();
    const auto deadline = static_cast<int64_t>(luaL_checknumber(L, 1) * 1e9);
    const int64_t now = clock.MonotonicNanos();
    if (now >= deadline) {
        lua_pushboolean(L, 0);
        return 1;
    }
    clock.SleepUntil(std::min(deadline, now + 1'000'000));
    lua_pushboolean(L, 1);
    return 1;
}

// The waits step frames from inside the call (see HostStep): the file runs on
// the main thread, as under plain Lua.
constexpr const char* kHostPrelude = R"lua(
local host, requestQuit, step, now, pause, quitMarker = ...
local function frame(name)
    if step(name) then error(quitMarker, 0) end
end
function host.frames(n)
    for _ = 1, (n or 1) do frame("host.frames") end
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
    while not isDone(result) do frame("host.await") end
    local e = result.Exception
    if e then error(tostring(e), 2) end
    return result.Result
end
local function seconds(name, value, index)
    if type(value) ~= "number" or value ~= value or value < 0 then
        error(("bad argument #%d to '%s' (non-negative number of seconds expected, got %s)"):format(
            index, name, type(value) == "number" and tostring(value) or type(value)), 3)
    end
    return value
end
function host.wait(s)
    local deadline = now() + seconds("host.wait", s, 1)
    while pause(deadline) do frame("host.wait") end
    frame("host.wait")  -- one frame at or after the deadline, so the frame time shows it passed
end
local function describe(predicate, description)
    if description ~= nil then return tostring(description) end
    local info = type(predicate) == "function" and debug.getinfo(predicate, "S")
    if info and info.what ~= "C" then return "the function at " .. info.short_src .. ":" .. info.linedefined end
    return tostring(predicate)
end
function host.waitUntil(predicate, timeout, description)
    local callable = type(predicate) == "function" or (getmetatable(predicate) or {}).__call ~= nil
    if not callable then
        error("bad argument #1 to 'host.waitUntil' (function expected, got " .. type(predicate) .. ")", 2)
    end
    local deadline = now() + seconds("host.waitUntil", timeout, 2)
    while true do
        local results = table.pack(predicate())
        if results[1] then return table.unpack(results, 1, results.n) end
        if not pause(deadline) then
            error(("host.waitUntil: timed out after %g s waiting for %s"):format(timeout, describe(predicate, description)), 2)
        end
        frame("host.waitUntil")
    end
end
function host.quit(code)
    if not requestQuit(code or 0) then error(quitMarker, 0) end
end
)lua";

const lua::MemberInfo kHostInfo{"host"};

// A start-up that has not ended after this many frames is taken as stuck.
constexpr int kMaxStartUpFrames = 600;

void PushHostFn(lua_State* L, lua_CFunction fn) {
    lua_pushlightuserdata(L, const_cast<lua::MemberInfo*>(&kHostInfo));
    lua_pushcclosure(L, fn, 1);
}

void InstallHost(lua_State* L) {
    lua_newtable(L);
    const int host = lua_gettop(L);
    PushHostFn(L, &HostLogs);
    lua_setfield(L, host, "logs");
    if (luaL_loadbufferx(L, kHostPrelude, std::strlen(kHostPrelude), "=host", "t") != LUA_OK)
        throw engine::InvalidOperationException(lua::LuaEnv::ErrorText(L, -1));
    lua_pushvalue(L, host);
    PushHostFn(L, &HostRequestQuit);
    PushHostFn(L, &HostStep);
    lua_pushcfunction(L, &HostNow);
    lua_pushcfunction(L, &HostPause);
    lua_pushlightuserdata(L, &g_quit_marker);
    if (lua_pcall(L, 6, 0, 0) != LUA_OK) throw engine::InvalidOperationException(lua::LuaEnv::ErrorText(L, -1));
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

// The message handler of the file: the quit marker passes unchanged; any
// other error becomes its text (through __tostring when it has one) and
// the traceback.
int FileErrorHandler(lua_State* L) {
    if (lua_touserdata(L, 1) == &g_quit_marker) return 1;
    const std::string message = lua::LuaEnv::ErrorText(L, 1);
    luaL_traceback(L, L, message.c_str(), 1);
    return 1;
}

// Runs the loaded chunk on top of L with the file's arguments in `...`, as
// plain Lua does. Returns the exit status.
int RunChunk(lua_State* L, const LuaCommandOptions& options) {
    const int chunk = lua_gettop(L);
    lua_pushcfunction(L, &FileErrorHandler);
    lua_insert(L, chunk);
    if (!lua_checkstack(L, static_cast<int>(options.args.size()) + 1)) {
        std::cerr << "ferlow lua: too many arguments\n";
        return 1;
    }
    for (const auto& a : options.args) lua_pushlstring(L, a.data(), a.size());
    const int status = lua_pcall(L, static_cast<int>(options.args.size()), 0, chunk);
    int exitCode = 0;
    if (status != LUA_OK && lua_touserdata(L, -1) != &g_quit_marker) {
        std::cerr << lua::LuaEnv::ErrorText(L, -1) << "\n";
        exitCode = 1;
    } else if (engine::Application::IsQuitRequested()) {
        exitCode = engine::Application::ExitCode();
    }
    lua_settop(L, chunk - 1);
    return exitCode;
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
        state.engine = &eng;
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
            const std::string chunk = text.str();
            if (luaL_loadbufferx(L, chunk.data(), chunk.size(), ("@" + options.file).c_str(), "t") != LUA_OK) {
                std::cerr << lua::LuaEnv::ErrorText(L, -1) << "\n";
                lua_pop(L, 1);
                exitCode = 1;
            } else {
                exitCode = RunChunk(L, options);
            }
        } catch (const std::exception& e) {
            std::cerr << "ferlow lua: " << engine::DescribeException(e) << "\n";
            exitCode = 1;
        }
        engine::Debug::RemoveListener(listener);
        state.engine = nullptr;  // no frames any more, should anything still wait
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
    cmd->add_option("ARGS", options->args, "Arguments for the file (in `...` and `arg`; put -- before ones starting with -)");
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
