// Framework.Context: the shared services that the start-up registers by name
// ("ResourceService", "UIViewLocator", "Localization", "LuaLoader"), for the
// scripts that need the game's own instances (the LuaLoader holding the
// start-up module bundles, the locator with its template cache).
#include <string>

#include "engine/exceptions.hpp"
#include "framework/context.hpp"
#include "framework/localization/localization.hpp"
#include "framework/views/ui_view_locator.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"
#include "startup/lua_loader.hpp"

namespace {

// The service registered under `name` as its published class, or nil when
// none is registered. A service whose class scripts cannot reach raises.
lua::LuaRef GetService(const std::string& name) {
    std::type_index type = typeid(void);
    auto service = framework::Context::GetApplicationContext().GetContainer().ResolveName(name, &type);
    if (!service) return {};
    lua_State* L = lua::LuaEnv::Shared().State();
    const int top = lua_gettop(L);
    if (type == typeid(Script::LuaLoader))
        lua::Push(L, std::static_pointer_cast<Script::LuaLoader>(service));
    else if (type == typeid(framework::IUIViewLocator))
        lua::Push(L, std::static_pointer_cast<framework::IUIViewLocator>(service));
    else if (type == typeid(framework::Localization))
        lua::Push(L, std::static_pointer_cast<framework::Localization>(service));
    else
        throw engine::InvalidOperationException("The service \"" + name + "\" is not reachable from Lua.");
    lua::LuaRef ref(L, -1);
    lua_settop(L, top);
    return ref;
}

}  // namespace

FERLOW_LUA_CLASS(framework::Context, "Framework.Context") {
    c.Static<&GetService>("GetService");
}
