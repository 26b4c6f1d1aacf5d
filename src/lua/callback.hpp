#pragma once
// A Lua function standing for a native callback of any std::function type,
// and a native std::function handed to Lua as a callable value.
//
// The callback keeps a registry reference to the function and calls it in
// protected mode with the environment's error handler, pushing each argument
// by its type. A Lua error reaches the native caller as engine::LuaException
// carrying the Lua text; the Lua stack is restored either way. Destroying
// the callback off the main thread queues the reference's release.
#include <functional>
#include <memory>
#include <new>
#include <tuple>
#include <utility>

#include "lua/boundary.hpp"
#include "lua/lua_ref.hpp"

namespace lua {

template <class T, class Enable>
struct Stack;

template <class R, class... A>
std::function<R(A...)> MakeCallback(LuaFunction fn) {
    auto shared = std::make_shared<const LuaFunction>(std::move(fn));
    return [shared](A... args) -> R { return shared->template Call<R>(args...); };
}

// Keeps a native function alive inside a userdata (upvalue 2 of its closure).
struct NativeFunctionHolder {
    void (*destroy)(NativeFunctionHolder*);
};
// Pushes a metatable whose __gc runs the holder's destroy.
void PushNativeFunctionMeta(lua_State* L);
extern const MemberInfo kNativeFunctionInfo;

template <class R, class... A>
struct NativeFunction : NativeFunctionHolder {
    std::function<R(A...)> fn;

    static int Call(lua_State* L) {
        return Boundary(L, [](lua_State* L) -> int {
            auto* self = static_cast<NativeFunction*>(lua_touserdata(L, lua_upvalueindex(2)));
            return Invoke(L, *self, std::index_sequence_for<A...>{});
        });
    }
    template <size_t... I>
    static int Invoke(lua_State* L, NativeFunction& self, std::index_sequence<I...>) {
        std::tuple<std::remove_cvref_t<A>...> args{Stack<std::remove_cvref_t<A>, void>::Get(L, int(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            self.fn(std::get<I>(args)...);
            return 0;
        } else {
            Stack<std::remove_cvref_t<R>, void>::Push(L, self.fn(std::get<I>(args)...));
            return 1;
        }
    }
};

template <class R, class... A>
struct Stack<std::function<R(A...)>, void> {
    using F = std::function<R(A...)>;
    static F Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TNIL || t == LUA_TNONE) return {};
        if (t == LUA_TFUNCTION) return MakeCallback<R, A...>(LuaFunction(L, idx));
        throw ArgError(idx, "function expected, got " + DescribeLuaValue(L, idx));
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL || t == LUA_TNONE;
    }
    static void Push(lua_State* L, const F& f) {
        if (!f) return lua_pushnil(L);
        using H = NativeFunction<R, A...>;
        lua_pushlightuserdata(L, const_cast<MemberInfo*>(&kNativeFunctionInfo));
        void* mem = lua_newuserdatauv(L, sizeof(H), 0);
        auto* h = new (mem) H();
        h->destroy = [](NativeFunctionHolder* p) { static_cast<H*>(p)->~H(); };
        h->fn = f;
        PushNativeFunctionMeta(L);
        lua_setmetatable(L, -2);
        lua_pushcclosure(L, &H::Call, 2);
    }
};

}  // namespace lua
