/*
 * Owns a Lua state and the native bookkeeping around it: module loaders, deferred frees, tick
 * actions and the handler that gives errors a traceback. Shared() builds the process-wide
 * environment on first use and hooks it to the current engine, whose frames reach OnFrame and,
 * once the interval has passed, Tick. Objects handed to DeferFree wait in pending_free_ until Tick
 * or the destructor releases them. Reference releases queue in the mutex-guarded EnvCore, which is
 * shared so that it can outlive the environment.
 */
#include "lua/lua_env.hpp"

#include <cmath>

#include "engine/clock.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "lua/rapidjson_module.hpp"

namespace lua {

void InstallGlobalNamespaces(lua_State* L);

namespace {

LuaEnv* g_shared = nullptr;
// In seconds, and common to all environments; OnFrame reads it on each call, so a change applies
// from the next frame.
double g_tick_interval = 2.0;

// A function-local static is built on first use, so AddInitializer also works during the static
// initialisation of other units.
std::vector<LuaEnv::Initializer>& Initializers() {
    static std::vector<LuaEnv::Initializer> list;
    return list;
}

constexpr const char* kTracebackKey = "ferlow.traceback";

// The message handler of every protected call made from native code: keeps
// the message (turned into text) and stores the traceback beside it.
int ErrorHandler(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) {
        // If __tostring returns something other than a string, that result stays on the stack and
        // the fallback text is used; lua_settop(L, 1) drops the leftover.
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            lua_replace(L, 1);
        } else {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
            lua_replace(L, 1);
        }
    }
    // Level 1 leaves this handler out of the traceback. A message handler can return just one
    // value, so the traceback travels through the registry to TakeTraceback.
    luaL_traceback(L, L, nullptr, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    lua_settop(L, 1);
    return 1;
}

// The searcher put before Lua's own: asks the native loaders in order.
int NativeSearcher(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        std::string name = Stack<std::string>::Get(L, 1);
        LuaEnv& env = LuaEnv::From(L);
        for (const auto& loader : env.Loaders()) {
            std::optional<std::string> text = loader(name);
            if (!text) continue;
            std::string chunkName = "@" + name;
            // Mode "t" accepts source text only, so a precompiled chunk is an error. The "@" makes
            // Lua show the name as a file name in messages.
            if (luaL_loadbufferx(L, text->data(), text->size(), chunkName.c_str(), "t") != LUA_OK) {
                std::string message = LuaEnv::ErrorText(L, -1);
                lua_pop(L, 1);
                throw ScriptError("error loading module '" + name + "':\n\t" + message);
            }
            // require calls the loaded chunk with this second result as its extra argument.
            Stack<std::string>::Push(L, name);
            return 2;
        }
        // One line per loader, as Lua's own searchers write theirs (require
        // puts "\n\t" before the first).
        if (env.Loaders().empty()) return 0;
        std::string why;
        for (const auto& where : env.LoaderPlaces()) {
            if (!why.empty()) why += "\n\t";
            why += "no module '" + name + "' in " + where;
        }
        Stack<std::string>::Push(L, why);
        return 1;
    });
}

// Access may run __index or __newindex, which can raise; inside these small C functions the error
// stops at the protected call around them.
int ProtectedGetTable(lua_State* L) {  // (table, key) -> value
    lua_gettable(L, 1);
    return 1;
}
int ProtectedSetTable(lua_State* L) {  // (table, key, value)
    lua_settable(L, 1);
    return 0;
}
int ProtectedGcStep(lua_State* L) {
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}

}  // namespace

const MemberInfo kNativeFunctionInfo{"native function"};

int NativeFunctionGc(lua_State* L) {
    auto* h = static_cast<NativeFunctionHolder*>(lua_touserdata(L, 1));
    if (h && h->destroy) {
        // Clearing destroy afterwards makes a second call on the same holder do nothing.
        h->destroy(h);
        h->destroy = nullptr;
    }
    return 0;
}

void PushNativeFunctionMeta(lua_State* L) {
    // luaL_newmetatable leaves the table on the stack whether it is new or already registered;
    // only a new one needs its __gc filled in.
    if (luaL_newmetatable(L, "ferlow.nativefunction")) {
        lua_pushcfunction(L, &NativeFunctionGc);
        lua_setfield(L, -2, "__gc");
    }
}

void ProtectedGetField(lua_State* L, int tableIdx, const std::string& key) {
    // The pushes below would shift a relative index, so it is made absolute first.
    tableIdx = lua_absindex(L, tableIdx);
    const int top = lua_gettop(L);
    const int handler = PushErrorHandler(L);
    lua_pushcfunction(L, &ProtectedGetTable);
    lua_pushvalue(L, tableIdx);
    lua_pushlstring(L, key.data(), key.size());
    ProtectedCall(L, 2, 1, handler, top);
    // The result lies above the handler; removing the handler leaves the call's net effect at one
    // pushed value.
    lua_remove(L, handler);
}

void ProtectedSetField(lua_State* L, int tableIdx, const std::string& key) {
    // The value is on top.
    tableIdx = lua_absindex(L, tableIdx);
    // Leaves the value out of the count: with 5 slots in use, top is 4 and the value is slot 5.
    // The final lua_settop therefore pops the value too.
    const int top = lua_gettop(L) - 1;
    const int handler = PushErrorHandler(L);
    lua_pushcfunction(L, &ProtectedSetTable);
    lua_pushvalue(L, tableIdx);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushvalue(L, top + 1);
    ProtectedCall(L, 3, 0, handler, top);
    lua_settop(L, top);
}

LuaEnv& LuaEnv::Shared() {
    if (!g_shared) {
        // Set before the initializers run, so one that calls Shared() gets this environment
        // instead of creating another.
        g_shared = new LuaEnv();
        for (const auto& init : Initializers()) init(*g_shared);
    }
    // Repeated on each access because the engine may start, or be replaced, after the environment
    // was created.
    g_shared->AttachTick();
    return *g_shared;
}

bool LuaEnv::HasShared() { return g_shared != nullptr; }

void LuaEnv::ResetShared() {
    delete g_shared;
    g_shared = nullptr;
}

void LuaEnv::SetTickInterval(double seconds) { g_tick_interval = seconds; }
double LuaEnv::TickInterval() { return g_tick_interval; }
void LuaEnv::AddInitializer(Initializer init) { Initializers().push_back(std::move(init)); }

LuaEnv::LuaEnv() {
    TypeRegistry::Instance();  // the value types get their ids
    L_ = luaL_newstate();
    if (!L_) throw engine::InvalidOperationException("cannot create a Lua state");
    *static_cast<LuaEnv**>(lua_getextraspace(L_)) = this;
    core_ = std::make_shared<EnvCore>();
    core_->L = L_;
    core_->env = this;
    luaL_openlibs(L_);

    // The identity cache: native address -> userdata, weak values.
    lua_newtable(L_);
    lua_createtable(L_, 0, 1);
    lua_pushstring(L_, "v");
    // Weak values let the collector take a userdata although the cache still lists it.
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    object_cache_ = luaL_ref(L_, LUA_REGISTRYINDEX);

    InstallGlobalNamespaces(L_);
    InstallSearcher();
    OpenRapidJson(L_);
    last_tick_nanos_ = engine::Clock::Current().MonotonicNanos();
}

LuaEnv::~LuaEnv() {
    // The frame hook captures this, so it has to go before anything is torn down.
    DetachTick();
    {
        std::lock_guard lock(core_->mutex);
        // lua_close releases the whole registry, so queued releases need no separate luaL_unref.
        core_->pendingUnrefs.clear();
    }
    lua_close(L_);  // runs every __gc: objects land in pending_free_
    {
        std::lock_guard lock(core_->mutex);  // references may be dropped on other threads
        core_->L = nullptr;
        core_->env = nullptr;
    }
    // Objects freed now may hold references: those are no-ops from here on.
    auto frees = std::move(pending_free_);
    // Works on a moved-out list, so a destructor that calls DeferFree does not alter the vector
    // being cleared.
    frees.clear();
}

void LuaEnv::InstallSearcher() {
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "searchers");
    const int searchers = lua_gettop(L_);
    const auto n = static_cast<lua_Integer>(lua_rawlen(L_, searchers));
    // Shifts from the end so no entry is overwritten before it is copied: with 4 searchers, 4 goes
    // to 5, then 3 to 4, down to 1 to 2, which frees slot 1.
    for (lua_Integer i = n; i >= 1; --i) {
        lua_rawgeti(L_, searchers, i);
        lua_rawseti(L_, searchers, i + 1);
    }
    lua_pushlightuserdata(L_, const_cast<MemberInfo*>(&kNativeFunctionInfo));
    lua_pushcclosure(L_, &NativeSearcher, 1);
    lua_rawseti(L_, searchers, 1);
    lua_pop(L_, 2);
}

LuaTable LuaEnv::Globals() const {
    lua_pushglobaltable(L_);
    LuaTable t(L_, -1);
    lua_pop(L_, 1);
    return t;
}

LuaTable LuaEnv::NewTable() const {
    lua_newtable(L_);
    LuaTable t(L_, -1);
    lua_pop(L_, 1);
    return t;
}

std::vector<LuaRef> LuaEnv::DoString(std::string_view chunk, const std::string& chunkName, const LuaTable& globals) {
    if (!engine::MainThread::IsCurrent())
        throw engine::InvalidOperationException("Lua entered from a thread other than the main thread");
    lua_State* L = L_;
    StackRestore restore(L);
    const int top = lua_gettop(L);
    // The qualified name is needed: the member PushErrorHandler hides the free function, which
    // also returns the handler's stack index.
    const int handler = ::lua::PushErrorHandler(L);
    if (luaL_loadbufferx(L, chunk.data(), chunk.size(), chunkName.c_str(), "t") != LUA_OK) {
        std::string message = ErrorText(L, -1);
        throw engine::LuaException(message);
    }
    if (globals.IsValid()) {
        globals.Push(L);
        // The first upvalue of a loaded chunk is _ENV, so this swaps its globals. lua_setupvalue
        // pops the value only on success, hence the pop on failure.
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    ProtectedCall(L, 0, LUA_MULTRET, handler, top);
    std::vector<LuaRef> results;
    // The call replaced the chunk with its results, so they start just above the handler: with the
    // handler at 3 and two results, they are slots 4 and 5.
    for (int i = handler + 1, n = lua_gettop(L); i <= n; ++i) results.emplace_back(L, i);
    return results;
}

void LuaEnv::AddLoader(ModuleLoader loader, std::string where) {
    loaders_.push_back(std::move(loader));
    loader_places_.push_back(std::move(where));
}

void LuaEnv::PushErrorHandler(lua_State* L) const { lua_pushcfunction(L, &ErrorHandler); }

std::string LuaEnv::TakeTraceback() {
    lua_getfield(L_, LUA_REGISTRYINDEX, kTracebackKey);
    std::string tb = lua_type(L_, -1) == LUA_TSTRING ? lua_tostring(L_, -1) : "";
    lua_pop(L_, 1);
    // Cleared once read, so a later error cannot be reported with this traceback.
    lua_pushnil(L_);
    lua_setfield(L_, LUA_REGISTRYINDEX, kTracebackKey);
    return tb;
}

std::string LuaEnv::ErrorText(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
        size_t n = 0;
        // Converts a number in place, so the stack slot itself becomes a string.
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    // An error object with __tostring is reported by its text, as plain Lua
    // does; the metamethod runs protected (it may raise, or return no string).
    idx = lua_absindex(L, idx);
    if (luaL_getmetafield(L, idx, "__tostring") != LUA_TNIL) {
        lua_pushvalue(L, idx);
        // Success or failure, lua_pcall leaves exactly one value here, so a single pop fits both
        // outcomes.
        if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) {
            std::string text = lua_tostring(L, -1);
            lua_pop(L, 1);
            return text;
        }
        lua_pop(L, 1);
    }
    return std::string("(error object is a ") + luaL_typename(L, idx) + " value)";
}

MemberInfo* LuaEnv::KeepMember(std::unique_ptr<MemberInfo> info) {
    // The deque holds pointers, so the address returned stays valid as more members are added.
    members_.push_back(std::move(info));
    return members_.back().get();
}

void LuaEnv::DeferFree(std::shared_ptr<void> object) { pending_free_.push_back(std::move(object)); }

int LuaEnv::AddTickAction(std::function<void()> action) {
    tick_actions_.push_back({next_tick_handle_, std::move(action)});
    return next_tick_handle_++;
}

void LuaEnv::RemoveTickAction(int handle) {
    std::erase_if(tick_actions_, [handle](const TickAction& a) { return a.handle == handle; });
}

void LuaEnv::Tick() {
    // A tick action that calls Tick() returns here instead of running the actions again.
    if (ticking_) return;
    ticking_ = true;
    std::vector<int> unrefs;
    {
        std::lock_guard lock(core_->mutex);
        // Swapped out under the lock and released after it, so other threads are held up only
        // briefly.
        unrefs.swap(core_->pendingUnrefs);
    }
    for (int ref : unrefs) luaL_unref(L_, LUA_REGISTRYINDEX, ref);
    // Destructors may drop more objects: free until none is left.
    while (!pending_free_.empty()) {
        auto frees = std::move(pending_free_);
        pending_free_.clear();
        frees.clear();
    }
    // Because of the copy, an action removed during this tick still runs once more, and one added
    // waits for the next tick.
    auto actions = tick_actions_;  // an action may add or remove others
    for (auto& a : actions) {
        try {
            a.fn();
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        } catch (...) {
            engine::Debug::LogError("unknown error in the Lua tick");
        }
    }
    // Stepping the collector comes last, so objects its finalizers pass to DeferFree are freed at
    // the next tick.
    lua_pushcfunction(L_, &ProtectedGcStep);
    if (lua_pcall(L_, 0, 0, 0) != LUA_OK) {
        engine::Debug::LogError(ErrorText(L_, -1));
        lua_pop(L_, 1);
    }
    ticking_ = false;
}

void LuaEnv::OnFrame() {
    const int64_t now = engine::Clock::Current().MonotonicNanos();
    if (now < last_tick_nanos_) last_tick_nanos_ = now;  // a new clock was installed
    // With an interval of 2.0 the threshold is 2e9 ns: 1.9 s after the last tick returns, 2.0 s
    // ticks. After a long stall there is one tick, not one for each missed interval.
    if (static_cast<double>(now - last_tick_nanos_) < g_tick_interval * 1e9) return;
    last_tick_nanos_ = now;
    Tick();
}

void LuaEnv::AttachTick() {
    auto* eng = engine::Engine::Current();
    if (!eng) return;
    // The generation is compared as well as the address, so the same Engine object in a new
    // generation gets a fresh hook.
    if (eng == engine_ && eng->Generation() == engine_generation_) return;
    engine_ = eng;
    engine_generation_ = eng->Generation();
    hook_id_ = eng->AddFrameHook(engine::FramePhase::Update, [this] { OnFrame(); });
    last_tick_nanos_ = engine::Clock::Current().MonotonicNanos();
}

void LuaEnv::DetachTick() {
    auto* eng = engine::Engine::Current();
    // The id means something only to the engine and generation that issued it, so after a change
    // it is just forgotten. Zero stands for no hook.
    if (eng && eng == engine_ && eng->Generation() == engine_generation_ && hook_id_) eng->RemoveFrameHook(hook_id_);
    engine_ = nullptr;
    hook_id_ = 0;
}

}  // namespace lua
