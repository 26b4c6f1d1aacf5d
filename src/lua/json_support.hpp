#pragma once
// Small Lua-side helpers the "rapidjson" module's functions and classes share.
#include <string>
#include <string_view>

#include <lua.hpp>

#include "lua/boundary.hpp"
#include "lua/stack.hpp"

namespace lua::json {

// Pushes the failure results: nil (or false) and the message. Returns 2.
inline int PushFailure(lua_State* L, bool asBoolean, const std::string& message) {
    if (asBoolean)
        lua_pushboolean(L, 0);
    else
        lua_pushnil(L);
    lua_pushlstring(L, message.data(), message.size());
    return 2;
}

// The text argument at idx: a string, or (when `numbers`) a number Lua turns
// into one; anything else raises "bad argument".
inline std::string_view TextArg(lua_State* L, int idx, bool numbers = false) {
    const int t = lua_type(L, idx);
    if (t != LUA_TSTRING && !(numbers && t == LUA_TNUMBER)) throw ArgError(idx, ExpectedGot(L, idx, "string"));
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return {s, n};
}

// Sets t[name] (t on top) to fn, whose errors name `info`; `kind`, when
// given, is the closure's second upvalue.
inline void SetFunction(lua_State* L, const char* name, lua_CFunction fn, const MemberInfo* info,
                        const char* kind = nullptr) {
    lua_pushlightuserdata(L, const_cast<MemberInfo*>(info));
    if (kind) lua_pushstring(L, kind);
    lua_pushcclosure(L, fn, kind ? 2 : 1);
    lua_setfield(L, -2, name);
}

}  // namespace lua::json
