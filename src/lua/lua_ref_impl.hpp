#pragma once
// Template members of the references, defined once the converter is known.
// Included at the end of stack.hpp.
#include <string>
#include <vector>

#include "lua/lua_ref.hpp"

namespace lua {

// Runs lua_gettable / lua_settable under protection (metamethods may raise).
void ProtectedGetField(lua_State* L, int tableIdx, const std::string& key);
void ProtectedSetField(lua_State* L, int tableIdx, const std::string& key);

// Restores a stack height when a native scope ends (never across lua_error).
struct StackRestore {
    lua_State* L;
    int top;
    explicit StackRestore(lua_State* l) : L(l), top(lua_gettop(l)) {}
    ~StackRestore() { lua_settop(L, top); }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;
};

namespace detail {

// Runs `f` with the reference's value pushed on the environment's main state
// (after the main-thread check); the stack is back as before afterwards.
template <class F>
decltype(auto) WithPushed(const LuaRef& ref, F&& f) {
    lua_State* L = CheckCallable(ref);
    StackRestore restore(L);
    ref.Push(L);
    return f(L);
}

// The value on top of the stack as T. Values native code reads (results,
// fields) stay lenient where arguments are strict: a table or boolean where
// text is wanted reads as none instead of raising.
template <class T>
decltype(auto) Top(lua_State* L) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        const int t = lua_type(L, -1);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) return V{};
    }
    return Stack<V, void>::Get(L, -1);
}

// Calls the function with `args` under the environment's error handler,
// keeping `nresults` results, which `take` reads (they lie above `handler`)
// before the stack is restored.
template <class Take, class... A>
decltype(auto) CallThen(const LuaFunction& fn, int nresults, Take take, const A&... args) {
    lua_State* L = CheckCallable(fn);
    StackRestore restore(L);
    const int top = lua_gettop(L);
    const int handler = PushErrorHandler(L);
    fn.Push(L);
    (Stack<std::decay_t<A>, void>::Push(L, args), ...);
    ProtectedCall(L, static_cast<int>(sizeof...(A)), nresults, handler, top);
    return take(L, handler);
}

}  // namespace detail

template <class T>
T LuaRef::As() const {
    return detail::WithPushed(*this, [](lua_State* L) { return detail::Top<T>(L); });
}

template <class T>
T LuaTable::Get(const std::string& key) const {
    return detail::WithPushed(*this, [&](lua_State* L) {
        ProtectedGetField(L, lua_gettop(L), key);
        return detail::Top<T>(L);
    });
}

template <class T>
T LuaTable::RawGet(const std::string& key) const {
    return detail::WithPushed(*this, [&](lua_State* L) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        return detail::Top<T>(L);
    });
}

template <class T>
T LuaTable::GetAt(int index) const {
    return detail::WithPushed(*this, [index](lua_State* L) {
        lua_rawgeti(L, -1, index);
        return detail::Top<T>(L);
    });
}

template <class T>
void LuaTable::Set(const std::string& key, const T& value) const {
    detail::WithPushed(*this, [&](lua_State* L) {
        const int t = lua_gettop(L);
        Stack<std::decay_t<T>, void>::Push(L, value);
        ProtectedSetField(L, t, key);
    });
}

template <class T>
void LuaTable::RawSet(const std::string& key, const T& value) const {
    detail::WithPushed(*this, [&](lua_State* L) {
        lua_pushlstring(L, key.data(), key.size());
        Stack<std::decay_t<T>, void>::Push(L, value);
        lua_rawset(L, -3);
    });
}

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
    constexpr int kResults = std::is_void_v<R> ? 0 : 1;
    return detail::CallThen(
        *this, kResults,
        [](lua_State* L, int) -> R {
            if constexpr (!std::is_void_v<R>) return detail::Top<R>(L);
        },
        args...);
}

template <class... A>
std::vector<LuaRef> LuaFunction::CallMulti(const A&... args) const {
    return detail::CallThen(
        *this, LUA_MULTRET,
        [](lua_State* L, int handler) {
            std::vector<LuaRef> out;
            for (int i = handler + 1, n = lua_gettop(L); i <= n; ++i) out.emplace_back(L, i);
            return out;
        },
        args...);
}

}  // namespace lua
