#pragma once
// The "rapidjson" Lua module: decode and encode (options pretty, sort_keys,
// empty_table_as_array, max_depth), load and dump for files, null, markers
// for objects and arrays, Document, SchemaDocument and SchemaValidator.
// Bad JSON and values JSON cannot hold are reported as nil (or false) and a
// message; misuse (a wrong argument type, nesting past max_depth) raises.
#include <lua.hpp>

namespace lua {

// Puts the module in package.preload["rapidjson"].
void OpenRapidJson(lua_State* L);
// The module's loader (pushes the module table).
int LuaOpenRapidJson(lua_State* L);

}  // namespace lua
