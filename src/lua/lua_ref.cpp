/*
 * Holds Lua values for native code as registry slots, each paired with a shared EnvCore whose `L`
 * shows whether the state is still open. Constructing takes a slot, copying takes another slot for
 * the same value, and moving hands the slot over. Destruction, move assignment and Release give
 * slots back through Unref. A native call runs CheckCallable, then PushErrorHandler, then pushes
 * the function and arguments, and ends in ProtectedCall.
 */
#include "lua/lua_ref.hpp"

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"

namespace lua {

namespace {

void Unref(const std::shared_ptr<EnvCore>& core, int ref) {
    if (!core || ref == LUA_NOREF || ref == LUA_REFNIL) return;
    if (engine::MainThread::IsCurrent()) {
        if (core->L) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
        return;
    }
    // The registry is not touched from another thread, so only the slot number is queued; `L` is
    // read under the lock, and nothing is queued once it is null.
    std::lock_guard lock(core->mutex);
    if (core->L) core->pendingUnrefs.push_back(ref);
}

// Gives a copy its own slot, because two references sharing one number would free it twice, and
// the second time it might already belong to another value.
int Reref(const std::shared_ptr<EnvCore>& core, int ref) {
    if (!core || !core->L || ref == LUA_NOREF || ref == LUA_REFNIL) return ref == LUA_REFNIL ? LUA_REFNIL : LUA_NOREF;
    lua_State* L = core->L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

LuaRef::LuaRef(lua_State* L, int idx) {
    LuaEnv& env = LuaEnv::From(L);
    core_ = env.Core();
    // luaL_ref pops what it stores, so a duplicate is pushed and the caller's stack keeps its
    // height. For nil it returns LUA_REFNIL, which IsValid rejects.
    lua_pushvalue(L, idx);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::LuaRef(const LuaRef& other) : core_(other.core_), ref_(Reref(other.core_, other.ref_)) {}

LuaRef::LuaRef(LuaRef&& other) noexcept : core_(std::move(other.core_)), ref_(other.ref_) {
    other.ref_ = LUA_NOREF;
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this != &other) {
        LuaRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        // The old slot goes back before ref_ is overwritten, or its number would be lost and the
        // value never collected.
        Unref(core_, ref_);
        core_ = std::move(other.core_);
        ref_ = other.ref_;
        other.ref_ = LUA_NOREF;
    }
    return *this;
}

LuaRef::~LuaRef() { Unref(core_, ref_); }

void LuaRef::Release() {
    // Clearing both members afterwards makes the destructor's Unref return early, so the slot is
    // freed once.
    Unref(core_, ref_);
    ref_ = LUA_NOREF;
    core_.reset();
}

int LuaRef::Type() const {
    if (!IsValid()) return LUA_TNIL;
    lua_State* L = core_->L;
    int t = lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    lua_pop(L, 1);
    return t;
}

void LuaRef::Push(lua_State* L) const {
    if (IsValid())
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    else
        lua_pushnil(L);
}

bool LuaRef::RawEquals(const LuaRef& other) const {
    if (!IsValid() || !other.IsValid()) return !IsValid() && !other.IsValid();
    lua_State* L = core_->L;
    Push(L);
    other.Push(L);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}

LuaTable::LuaTable(lua_State* L, int idx) : LuaRef(L, idx) {}
LuaFunction::LuaFunction(lua_State* L, int idx) : LuaRef(L, idx) {}

int LuaTable::Length() const {
    lua_State* L = CheckCallable(*this);
    Push(L);
    int n = static_cast<int>(lua_rawlen(L, -1));
    lua_pop(L, 1);
    return n;
}

void LuaTable::SetMetatable(const LuaTable& meta) const {
    lua_State* L = CheckCallable(*this);
    Push(L);
    if (meta.IsValid())
        meta.Push(L);
    else
        lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

LuaTable LuaTable::GetMetatable() const {
    lua_State* L = CheckCallable(*this);
    Push(L);
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return {};
    }
    // The new reference has its own slot, so the metatable and the table can both be popped.
    LuaTable meta(L, -1);
    lua_pop(L, 2);
    return meta;
}

lua_State* CheckCallable(const LuaRef& ref) {
    lua_State* L = ref.State();
    if (!L) throw engine::InvalidOperationException("the Lua value is released or its environment is closed");
    if (!engine::MainThread::IsCurrent())
        throw engine::InvalidOperationException("Lua entered from a thread other than the main thread");
    // Native code may call back into Lua from deep inside a C function that
    // was only promised LUA_MINSTACK slots; the function, handler and
    // arguments need room of their own.
    if (!lua_checkstack(L, 24)) throw engine::LuaException("Lua stack overflow");
    return L;
}

int PushErrorHandler(lua_State* L) {
    LuaEnv::From(L).PushErrorHandler(L);
    return lua_gettop(L);
}

void ProtectedCall(lua_State* L, int nargs, int nresults, int handlerIdx, int restoreTop) {
    if (lua_pcall(L, nargs, nresults, handlerIdx) == LUA_OK) return;
    // Both texts are copied to native strings before lua_settop drops the error value they may
    // come from.
    std::string message = LuaEnv::ErrorText(L, -1);
    std::string traceback = LuaEnv::From(L).TakeTraceback();
    lua_settop(L, restoreTop);
    throw engine::LuaException(message, traceback);
}

}  // namespace lua
