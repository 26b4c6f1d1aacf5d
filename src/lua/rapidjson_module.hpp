#pragma once
// The "rapidjson" Lua module: decode, encode (options pretty, sort_keys),
// null, markers for empty objects and arrays, load and dump for files.
#include <lua.hpp>

namespace lua {

// Puts the module in package.preload["rapidjson"].
void OpenRapidJson(lua_State* L);
// The module's loader (pushes the module table).
int LuaOpenRapidJson(lua_State* L);

}  // namespace lua
