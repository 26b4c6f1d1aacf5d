/*
 * Filters package.searchers in place: Lua's own entries are recognised by their upvalue and
 * counted, and the survivors move down over the gaps. The search paths are then set to match.
 */
#include "host/module_searchers.hpp"

namespace host {

void RestrictModuleSearchers(lua_State* L, ModuleSources sources) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    const int package = lua_gettop(L);
    lua_getfield(L, package, "searchers");
    const int searchers = lua_gettop(L);
    // Lua's own searchers are C functions whose one upvalue is the package
    // table, in the order preload, Lua file, C file, C all-in-one.
    auto isLuaOwn = [&](int index) {
        // lua_getupvalue pushes nothing when it fails, so this early return leaves the stack
        // balanced.
        if (!lua_iscfunction(L, index) || !lua_getupvalue(L, index, 1)) return false;
        const bool own = lua_rawequal(L, -1, package);
        lua_pop(L, 1);
        return own;
    };
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, searchers));
    lua_Integer kept = 0;
    int own = 0;
    for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, searchers, i);
        bool keep = true;
        if (isLuaOwn(-1)) {
            ++own;
            // own counts Lua's searchers in list order: 1 is preload, 2 the Lua file searcher, 3
            // and 4 the C searchers.
            keep = own == 1 || (own == 2 && sources == ModuleSources::BundlesAndHelperPath);
        }
        if (keep) {
            // kept never passes i, so this overwrites only slots already read.
            lua_rawseti(L, searchers, ++kept);
        } else {
            lua_pop(L, 1);
        }
    }
    // With four Lua searchers and one host searcher under Bundles, kept ends at 2 and slots 3 to 5
    // are cleared.
    for (lua_Integer i = kept + 1; i <= n; ++i) {
        lua_pushnil(L);
        lua_rawseti(L, searchers, i);
    }
    lua_pushstring(L, sources == ModuleSources::BundlesAndHelperPath ? "./?.lua;./?/init.lua" : "");
    lua_setfield(L, package, "path");
    lua_pushstring(L, "");
    lua_setfield(L, package, "cpath");
    lua_pushnil(L);
    lua_setfield(L, package, "loadlib");
    lua_settop(L, top);
}

}  // namespace host
