#include "lua/lua_coroutine.hpp"

#include <algorithm>
#include <utility>

#include "engine/exceptions.hpp"
#include "framework/async_result.hpp"
#include "lua/lua_env.hpp"

namespace lua {

framework::Routine RunLuaCoroutine(LuaFunction fn, std::vector<LuaRef> args) {
    lua_State* L = CheckCallable(fn);
    lua_State* co = lua_newthread(L);
    LuaRef thread(L, -1);  // keeps the coroutine alive while the routine runs
    lua_pop(L, 1);
    fn.Push(co);
    for (const auto& a : args) a.Push(co);
    int nargs = static_cast<int>(args.size());
    args.clear();
    while (true) {
        // The routine may outlive the environment (the runner ends later):
        // the coroutine is gone with it.
        if (!thread.IsValid()) throw engine::InvalidOperationException("the Lua environment of this routine is closed");
        int nres = 0;
        const int status = lua_resume(co, L, nargs, &nres);
        nargs = 0;
        if (status == LUA_OK) {
            lua_settop(co, 0);
            co_return;
        }
        if (status != LUA_YIELD) {
            std::string message = LuaEnv::ErrorText(co, -1);
            luaL_traceback(L, co, nullptr, 0);
            std::string traceback = lua_tostring(L, -1);
            lua_pop(L, 1);
            // Closes the coroutine's pending <close> variables, as an error
            // ending a plain call would.
            lua_resetthread(co);
            throw engine::LuaException(message, traceback);
        }
        int frames = 1;
        std::shared_ptr<framework::AsyncResultBase> awaited;
        if (nres >= 1) {
            const int v = lua_gettop(co) - nres + 1;
            if (lua_type(co, v) == LUA_TNUMBER) {
                frames = static_cast<int>(lua_tointeger(co, v));
            } else if (TypeSlot<framework::AsyncResultBase>::id != kNoType &&
                       Stack<std::shared_ptr<framework::AsyncResultBase>>::Is(co, v) && !IsNone(co, v)) {
                awaited = Stack<std::shared_ptr<framework::AsyncResultBase>>::Get(co, v);
            }
        }
        lua_pop(co, nres);
        if (awaited) {
            // Named first: GCC 12 may destroy a temporary of a co_await
            // expression twice.
            framework::WaitUntil done{[awaited] { return awaited->IsDone(); }};
            co_await std::move(done);
        } else {
            for (int i = 0; i < std::max(frames, 1); ++i) co_await framework::NextFrame{};
        }
    }
}

}  // namespace lua
