#include "lua/interface_bridge.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "engine/exceptions.hpp"
#include "lua/lua_env.hpp"

namespace lua {

namespace {

std::unordered_map<std::type_index, BridgeCreator>& Creators() {
    static std::unordered_map<std::type_index, BridgeCreator> creators;
    return creators;
}

// One live bridge per (interface, environment, table): the same table handed
// over twice is the same native object, so identity tests and "changed?"
// checks hold. A live bridge holds its table and, through it, its
// environment's core, so neither address can be reused while the entry is
// live: a bridge kept past the end of its environment (a static holder) is
// never handed out for a table of the next one. Lua runs on the main thread
// only.
using BridgeKey = std::tuple<std::type_index, const void*, const void*>;
std::map<BridgeKey, std::weak_ptr<void>>& Live() {
    static std::map<BridgeKey, std::weak_ptr<void>> live;
    return live;
}

void SweepExpired() {
    static size_t sweepAt = 64;
    auto& live = Live();
    if (live.size() < sweepAt) return;
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    sweepAt = std::max<size_t>(64, live.size() * 2);
}

}  // namespace

void RegisterBridge(std::type_index iface, BridgeCreator creator) { Creators()[iface] = std::move(creator); }

bool HasBridge(const std::type_info& iface) { return Creators().count(iface) != 0; }

std::shared_ptr<void> MakeBridge(const std::type_info& iface, lua_State* L, int idx) {
    auto it = Creators().find(iface);
    if (it == Creators().end()) return nullptr;
    const void* env = LuaEnv::From(L).Core().get();
    BridgeKey key{std::type_index(iface), env, lua_topointer(L, idx)};
    auto& slot = Live()[key];
    if (auto bridge = slot.lock()) return bridge;
    SweepExpired();
    auto bridge = it->second(LuaTable(L, idx));
    Live()[key] = bridge;
    return bridge;
}

bool PushBridgeTable(lua_State* L, const void* bridge) {
    const auto* b = static_cast<const TableBridge*>(bridge);
    if (!b || !b->Table().IsValid()) return false;
    b->Table().Push(L);
    return true;
}

LuaFunction TableBridge::Function(const std::string& name) const {
    LuaRef member = table_.Get<LuaRef>(name);
    if (member.Type() != LUA_TFUNCTION) throw engine::LuaException("no such function " + name);
    lua_State* L = CheckCallable(member);
    StackRestore restore(L);
    member.Push(L);
    return LuaFunction(L, -1);
}

}  // namespace lua
