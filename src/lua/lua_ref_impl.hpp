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

template <class T>
T LuaRef::As() const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    return Stack<std::remove_cvref_t<T>, void>::Get(L, -1);
}

template <class T>
T LuaTable::Get(const std::string& key) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    ProtectedGetField(L, lua_gettop(L), key);
    return Stack<std::remove_cvref_t<T>, void>::Get(L, -1);
}

template <class T>
T LuaTable::RawGet(const std::string& key) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    return Stack<std::remove_cvref_t<T>, void>::Get(L, -1);
}

template <class T>
T LuaTable::GetAt(int index) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    lua_rawgeti(L, -1, index);
    return Stack<std::remove_cvref_t<T>, void>::Get(L, -1);
}

template <class T>
void LuaTable::Set(const std::string& key, const T& value) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    int t = lua_gettop(L);
    Stack<std::decay_t<T>, void>::Push(L, value);
    ProtectedSetField(L, t, key);
}

template <class T>
void LuaTable::RawSet(const std::string& key, const T& value) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    Push(L);
    lua_pushlstring(L, key.data(), key.size());
    Stack<std::decay_t<T>, void>::Push(L, value);
    lua_rawset(L, -3);
}

template <class R, class... A>
R LuaFunction::Call(const A&... args) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    const int top = lua_gettop(L);
    const int handler = PushErrorHandler(L);
    Push(L);
    (Stack<std::decay_t<A>, void>::Push(L, args), ...);
    ProtectedCall(L, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, handler, top);
    if constexpr (!std::is_void_v<R>) return Stack<std::remove_cvref_t<R>, void>::Get(L, -1);
}

template <class... A>
std::vector<LuaRef> LuaFunction::CallMulti(const A&... args) const {
    lua_State* L = CheckCallable(*this);
    StackRestore restore(L);
    const int top = lua_gettop(L);
    const int handler = PushErrorHandler(L);
    Push(L);
    (Stack<std::decay_t<A>, void>::Push(L, args), ...);
    ProtectedCall(L, static_cast<int>(sizeof...(A)), LUA_MULTRET, handler, top);
    std::vector<LuaRef> out;
    for (int i = handler + 1, n = lua_gettop(L); i <= n; ++i) out.emplace_back(L, i);
    return out;
}

}  // namespace lua
