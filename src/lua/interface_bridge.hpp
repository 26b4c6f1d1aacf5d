#pragma once
// A Lua table standing for a native interface. A bridge class implements the
// interface by calling the table's functions of the same names:
//
//   class PlatformUtilBridge : public ILuaPlatformUtil, public lua::TableBridge {
//   public:
//       using TableBridge::TableBridge;
//       void CalledByPlatform(const std::string& msg) override { CallMethod("CalledByPlatform", msg); }
//   };
//   FERLOW_LUA_BRIDGE(ILuaPlatformUtil, PlatformUtilBridge)
//
// Then a Lua table passes wherever a std::shared_ptr<ILuaPlatformUtil> is
// taken (and LuaTable::Get<std::shared_ptr<ILuaPlatformUtil>> makes one);
// pushing the bridge back to Lua gives the table itself.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "lua/stack.hpp"
#include "lua/table_bridge.hpp"

namespace lua {

using BridgeCreator = std::function<std::shared_ptr<void>(const LuaTable&)>;
void RegisterBridge(std::type_index iface, BridgeCreator creator);

template <class I, class Impl>
struct BridgeRegistrar {
    BridgeRegistrar() {
        static_assert(std::is_base_of_v<I, Impl> && std::is_base_of_v<TableBridge, Impl>);
        RegisterBridge(typeid(I), [](const LuaTable& t) {
            std::shared_ptr<I> p = std::make_shared<Impl>(t);
            return std::static_pointer_cast<void>(p);
        });
    }
};

#define FERLOW_LUA_BRIDGE(Interface, Impl) \
    static const ::lua::BridgeRegistrar<Interface, Impl> FERLOW_LUA_CAT(ferlow_lua_bridge_, __LINE__);

#ifndef FERLOW_LUA_CAT
#define FERLOW_LUA_CAT2(a, b) a##b
#define FERLOW_LUA_CAT(a, b) FERLOW_LUA_CAT2(a, b)
#endif

}  // namespace lua
