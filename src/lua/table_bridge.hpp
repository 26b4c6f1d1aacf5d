#pragma once
// The base of interface bridges: an object that implements a native
// interface by calling the functions of one Lua table (interface_bridge.hpp).
#include <string>

#include "lua/lua_ref.hpp"

namespace lua {

class TableBridge {
public:
    explicit TableBridge(LuaTable table) : table_(std::move(table)) {}
    virtual ~TableBridge() = default;
    const LuaTable& Table() const { return table_; }

    // Calls table:name(args...) in protected mode. A member that is not a
    // function raises engine::LuaException "no such function <name>".
    template <class R = void, class... A>
    R CallMethod(const std::string& name, const A&... args) const {
        LuaFunction fn = Function(name);
        return fn.Call<R>(table_, args...);
    }
    // A field of the table, converted (an enumerator's "Current").
    template <class R>
    R Property(const std::string& name) const {
        return table_.Get<R>(name);
    }

private:
    LuaFunction Function(const std::string& name) const;
    LuaTable table_;
};

}  // namespace lua
