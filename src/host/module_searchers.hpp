#pragma once
// Where `require` may look for module text. A game run reads modules only
// from its bundles: the host's loaders, package.preload and the host's
// built-in modules (rapidjson). Lua's own file searchers would otherwise run
// whatever lies in the working directory or the system's Lua folders, and
// its C searchers would load native code from there.
#include <lua.hpp>

namespace host {

enum class ModuleSources {
    Bundles,               // `ferlow run`: no file searchers at all
    BundlesAndHelperPath,  // `ferlow lua`: also Lua files on package.path "./?.lua;./?/init.lua"
};

// Removes Lua's C searchers (and package.loadlib) always, and its Lua file
// searcher unless sources says otherwise; sets package.path and
// package.cpath to match. The host's own searchers stay, in their order.
void RestrictModuleSearchers(lua_State* L, ModuleSources sources);

}  // namespace host
