// The framework classes scripts use, published under "Framework.":
// asynchronous results, routines (Lua coroutines advanced once per frame)
// and the main-thread executor.
#include "framework/async_result.hpp"
#include "framework/executors.hpp"
#include "framework/routine.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_coroutine.hpp"

#include <cstring>

namespace {

using framework::AsyncResultBase;
using framework::RoutineHandle;

lua::Pushed PushResultValue(AsyncResultBase& r, lua::State s) {
    const lua::ResultOps* ops = lua::FindResultOps(r);
    // Nil stands for three cases: no operations registered for this type, not done yet, or failed.
    // Scripts tell the last two apart with IsDone and IsFailed. Either branch pushes exactly one
    // value, as the returned count says.
    if (!ops || !r.IsDone() || r.IsFailed())
        lua_pushnil(s.L);
    else
        ops->pushResult(s.L, r);
    return {1};
}

lua::Pushed PushProgressValue(AsyncResultBase& r, lua::State s) {
    const lua::ResultOps* ops = lua::FindResultOps(r);
    // Operations can exist without progress support, so the member is tested too. Unlike Result,
    // this does not look at IsDone.
    if (ops && ops->pushProgress)
        ops->pushProgress(s.L, r);
    else
        lua_pushnil(s.L);
    return {1};
}

// OnCallback(f): f(result) once the result is done (at once if it is).
void OnCallback(AsyncResultBase& r, lua::LuaFunction fn) {
    if (!fn.IsValid()) return;
    // The callback is stored in the result, so a strong pointer captured here would make the
    // result own itself. If the result is gone when the callback runs, the Lua function is not
    // called.
    std::weak_ptr<AsyncResultBase> self = r.weak_from_this();
    r.AddCallback([fn = std::move(fn), self](AsyncResultBase&) {
        if (auto keep = self.lock()) fn.Call(keep);
    });
}

void OnProgressCallback(AsyncResultBase& r, lua::LuaFunction fn) {
    if (!fn.IsValid()) return;
    const lua::ResultOps* ops = lua::FindResultOps(r);
    // Asking to be told of progress that does not exist is an error, while reading Progress gives
    // nil. An invalid function returns earlier, before this check.
    if (!ops || !ops->onProgress) throw engine::InvalidOperationException("this result has no progress");
    ops->onProgress(r, std::move(fn));
}

std::shared_ptr<RoutineHandle> StartRoutine(lua::LuaFunction fn, lua::Rest args) {
    // Checked here so that the error reaches the caller of Start at once and not a later frame.
    if (!fn.IsValid()) throw engine::ArgumentNullException("fn");
    return framework::RoutineRunner::Instance().Start(lua::RunLuaCoroutine(std::move(fn), std::move(args.values)));
}

void RunOnMainThread(std::function<void()> action) {
    if (action) framework::Executors::RunOnMainThread(std::move(action));
}

// Waiting inside a Lua coroutine, written in Lua: it yields to whatever
// drives the coroutine (the routine runner, or `ferlow lua`).
constexpr const char* kAwaitPrelude = R"lua(
local routines = ...
local function isDone(result)
    local ok, done = pcall(function() return result.IsDone end)
    if not ok or type(done) ~= "boolean" then
        error("Framework.Routines.Await: not an asynchronous result (" .. tostring(result) .. ")", 3)
    end
    return done
end
function routines.Await(result)
    while not isDone(result) do coroutine.yield() end
    local e = result.Exception
    if e then error(tostring(e), 2) end
    return result.Result
end
function routines.WaitFrames(n)
    for _ = 1, n or 1 do coroutine.yield() end
end
)lua";

struct Routines {};
// A tag for the published table, distinct from framework::Executors, which is why the calls to the
// latter are written with their namespace.
struct Executors {};

}  // namespace

FERLOW_LUA_CLASS(AsyncResultBase, "Framework.AsyncResult") {
    c.Property<&AsyncResultBase::IsDone>("IsDone");
    c.Property<&AsyncResultBase::IsFailed>("IsFailed");
    c.Property<&AsyncResultBase::Exception>("Exception");
    c.Property<&PushResultValue>("Result");
    c.Property<&PushProgressValue>("Progress");
    c.Method<[](AsyncResultBase& r) { return r.shared_from_this(); }>("Callbackable");
    c.Method<&OnCallback>("OnCallback");
    c.Method<&OnProgressCallback>("OnProgressCallback");
}

FERLOW_LUA_CLASS(RoutineHandle, "Framework.Routine") {
    c.Property<&RoutineHandle::IsRunning>("IsRunning");
    c.Property<&RoutineHandle::Error>("Error");
    c.Method<&RoutineHandle::Stop>("Stop");
}

FERLOW_LUA_CLASS(Routines, "Framework.Routines") {
    c.Static<&StartRoutine>("Start");
    // The prelude adds Await and WaitFrames to the class table.
    lua_State* L = c.State();
    // The stack height is kept so that the failure path can drop whatever the load or the call
    // left behind.
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only. If loading succeeds, the statics table is pushed as the
    // chunk's one argument, which the prelude receives as routines; the || skips the push and the
    // call when loading failed.
    if (luaL_loadbufferx(L, kAwaitPrelude, std::strlen(kAwaitPrelude), "=Framework.Routines", "t") != LUA_OK ||
        (lua_pushvalue(L, c.Base().statics), lua_pcall(L, 1, 0, 0)) != LUA_OK) {
        // The message must be copied out before lua_settop removes it from the stack.
        std::string message = lua::LuaEnv::ErrorText(L, -1);
        lua_settop(L, top);
        throw engine::InvalidOperationException(message);
    }
}

FERLOW_LUA_CLASS(Executors, "Framework.Executors") {
    c.Static<&RunOnMainThread>("RunOnMainThread");
    c.Static<[](std::function<void()> action) {
        if (action) framework::Executors::PostToMainThread(std::move(action));
    }>("PostToMainThread");
}

namespace {

// A result scripts complete themselves (and tests hand to host.await).
class Promise : public framework::AsyncResult<lua::LuaRef> {};

std::shared_ptr<Promise> NewPromise() {
    auto p = std::make_shared<Promise>();
    // Registered under Promise's own type but built for its base, which holds the LuaRef.
    // PushResultValue needs these operations: without them Result reads as nil even when done.
    lua::RegisterResultOps(typeid(Promise), lua::MakeResultOps<framework::AsyncResult<lua::LuaRef>>());
    return p;
}

}  // namespace

FERLOW_LUA_CLASS(Promise, "Framework.Promise") {
    c.Base<AsyncResultBase>();
    c.Factory<&NewPromise>();
    c.Method<[](Promise& p, lua::LuaRef value) { p.SetResult(std::move(value)); }>("SetResult");
    // The message is wrapped in an exception object; Await raises the text of a result's Exception
    // as a Lua error.
    c.Method<[](Promise& p, const std::string& message) {
        p.SetException(engine::InvalidOperationException(message));
    }>("SetException");
}
