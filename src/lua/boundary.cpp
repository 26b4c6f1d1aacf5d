/*
 * Turns the native exception being handled into one Lua string, left on the stack for Boundary to
 * raise. PushCaughtError chooses the wording by exception type and, for a bad argument, adds the
 * member name found through upvalue 1. DescribeLuaValue names a script value's type for such
 * messages, while StackUnbalanced ends the process instead of raising.
 */
#include "lua/boundary.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/exceptions.hpp"
#include "lua/userdata.hpp"

namespace lua {

namespace {

// Null for a function pushed without upvalues, such as the array's ToTable; its argument errors
// then name no member.
const MemberInfo* CurrentMember(lua_State* L) {
    if (lua_type(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return nullptr;
    return static_cast<const MemberInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
}

}  // namespace

std::string DescribeLuaValue(lua_State* L, int idx) {
    if (auto* h = ToHeader(L, idx)) {
        if (h->typeId != kNoType && h->typeId < TypeRegistry::Instance().Count())
            return TypeRegistry::Instance().Get(h->typeId).fullName;
    }
    // The size is tested first because another library's userdata may be shorter than a UdHeader,
    // and reading magic would run past its end.
    if (lua_type(L, idx) == LUA_TUSERDATA && lua_rawlen(L, idx) >= sizeof(UdHeader) &&
        static_cast<UdHeader*>(lua_touserdata(L, idx))->magic == kCollectedMagic)
        return "collected object";
    return luaL_typename(L, idx);
}

void PushCaughtError(lua_State* L) noexcept {
    const MemberInfo* member = CurrentMember(L);
    try {
        // Rethrowing lets the handlers sort by type, so derived types must stay first: ArgError is
        // a ScriptError, and ScriptError a std::exception.
        throw;
    } catch (const ArgError& e) {
        std::string text = "bad argument #" + std::to_string(e.Index());
        if (member) text += " to " + member->name;
        text += " (";
        text += e.what();
        text += ")";
        lua_pushlstring(L, text.data(), text.size());
    } catch (const ScriptError& e) {
        lua_pushstring(L, e.what());
    } catch (const std::exception& e) {
        // Where in the script the native call was made ("file.lua:12: "),
        // then the exception's type and message.
        luaL_where(L, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        text += kNativeExceptionPrefix + engine::DescribeException(e);
        if (auto* lua = dynamic_cast<const engine::LuaException*>(&e); lua && !lua->Traceback().empty())
            text += "\n" + lua->Traceback();
        lua_pushlstring(L, text.data(), text.size());
    } catch (...) {
        luaL_where(L, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        text += std::string(kNativeExceptionPrefix) + "unknown exception";
        lua_pushlstring(L, text.data(), text.size());
    }
}

void StackUnbalanced(lua_State* L, int before, int results) {
    std::fprintf(stderr, "lua: published function left the stack unbalanced (top %d, expected %d)\n",
                 lua_gettop(L), before + results);
    std::abort();
}

}  // namespace lua
