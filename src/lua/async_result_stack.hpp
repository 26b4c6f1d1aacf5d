#pragma once
// Asynchronous results cross as one Lua class (published on
// framework::AsyncResultBase as Framework.AsyncResult). What the typed
// result holds (its value, its progress) is reached through operations
// registered for each result type the first time one is pushed.
#include <functional>
#include <memory>
#include <typeindex>

#include "framework/async_result.hpp"
#include "lua/lua_ref.hpp"

namespace lua {

template <class T, class Enable>
struct Stack;

struct ResultOps {
    void (*pushResult)(lua_State*, framework::AsyncResultBase&) = nullptr;
    void (*pushProgress)(lua_State*, framework::AsyncResultBase&) = nullptr;  // null: no progress
    void (*onProgress)(framework::AsyncResultBase&, LuaFunction) = nullptr;
};
void RegisterResultOps(std::type_index type, const ResultOps& ops);
// The operations of the result's dynamic type (null when none were registered).
const ResultOps* FindResultOps(const framework::AsyncResultBase& r);

template <class R>
ResultOps MakeResultOps() {
    ResultOps ops;
    ops.pushResult = [](lua_State* L, framework::AsyncResultBase& r) {
        using V = typename R::Stored;
        if constexpr (std::is_same_v<V, std::monostate>)
            lua_pushnil(L);
        else
            Stack<V, void>::Push(L, static_cast<R&>(r).Result());
    };
    if constexpr (requires { typename R::progress_type; }) {
        using P = typename R::progress_type;
        ops.pushProgress = [](lua_State* L, framework::AsyncResultBase& r) {
            Stack<P, void>::Push(L, static_cast<R&>(r).Progress());
        };
        ops.onProgress = [](framework::AsyncResultBase& r, LuaFunction fn) {
            static_cast<R&>(r).OnProgressCallback([fn = std::move(fn)](const P& p) { fn.Call(p); });
        };
    }
    return ops;
}

template <class R>
struct ResultStack {
    static void Push(lua_State* L, const std::shared_ptr<R>& p) {
        if (p) RegisterResultOps(typeid(*p), MakeResultOps<R>());
        Stack<std::shared_ptr<framework::AsyncResultBase>, void>::Push(L, p);
    }
    static std::shared_ptr<R> Get(lua_State* L, int idx) {
        auto base = Stack<std::shared_ptr<framework::AsyncResultBase>, void>::Get(L, idx);
        if (!base) return nullptr;
        auto typed = std::dynamic_pointer_cast<R>(base);
        if (!typed) throw ArgError(idx, "asynchronous result of another type");
        return typed;
    }
    static bool Is(lua_State* L, int idx) {
        return Stack<std::shared_ptr<framework::AsyncResultBase>, void>::Is(L, idx);
    }
};

template <class T>
struct Stack<std::shared_ptr<framework::AsyncResult<T>>, void> : ResultStack<framework::AsyncResult<T>> {};
template <class P, class T>
struct Stack<std::shared_ptr<framework::ProgressResult<P, T>>, void> : ResultStack<framework::ProgressResult<P, T>> {};

}  // namespace lua
