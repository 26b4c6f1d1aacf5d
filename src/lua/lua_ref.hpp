#pragma once
// Native references to Lua values (registry references). A reference keeps
// its value alive until it is released or destroyed. Destroying one off the
// main thread queues the release for the environment's next tick. A
// reference outliving its environment becomes a no-op.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <lua.hpp>

namespace lua {

class LuaEnv;

// What references share with their environment; `L` is null once closed.
struct EnvCore {
    lua_State* L = nullptr;
    LuaEnv* env = nullptr;
    std::mutex mutex;
    std::vector<int> pendingUnrefs;  // released off the main thread
};

class LuaRef {
public:
    LuaRef() = default;
    // References the value at `idx` (any type; nil gives an empty reference).
    LuaRef(lua_State* L, int idx);
    LuaRef(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(const LuaRef& other);
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef();

    bool IsValid() const { return ref_ != LUA_NOREF && ref_ != LUA_REFNIL && core_ && core_->L; }
    explicit operator bool() const { return IsValid(); }
    // The Lua type of the value (LUA_TNIL when empty).
    int Type() const;
    // Pushes the value (nil when empty) onto L, which must belong to the
    // reference's environment.
    void Push(lua_State* L) const;
    // The environment's main state (null when empty or closed).
    lua_State* State() const { return core_ ? core_->L : nullptr; }
    // Drops the reference now; it is not used again.
    void Release();
    // Whether both name the same Lua value (raw equality).
    bool RawEquals(const LuaRef& other) const;

    // The value converted to a native type (see stack.hpp).
    template <class T>
    T As() const;

protected:
    std::shared_ptr<EnvCore> core_;
    int ref_ = LUA_NOREF;
};

class LuaFunction;

class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    LuaTable(lua_State* L, int idx);

    // Field by text key, through metamethods (an error in one comes back as
    // engine::LuaException); absent gives the type's none.
    template <class T>
    T Get(const std::string& key) const;
    template <class T>
    T RawGet(const std::string& key) const;
    template <class T>
    void Set(const std::string& key, const T& value) const;
    template <class T>
    void RawSet(const std::string& key, const T& value) const;
    template <class T>
    T GetAt(int index) const;  // raw, 1-based
    int Length() const;        // raw length
    // Sets the table's metatable (an empty table reference removes it).
    void SetMetatable(const LuaTable& meta) const;
    LuaTable GetMetatable() const;
};

class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    LuaFunction(lua_State* L, int idx);

    // Calls in protected mode with the environment's error handler. A Lua
    // error is thrown as engine::LuaException (message and traceback); the
    // stack is restored either way. R may be void.
    template <class R = void, class... A>
    R Call(const A&... args) const;
    // All results, as references.
    template <class... A>
    std::vector<LuaRef> CallMulti(const A&... args) const;
};

// Internal: calls the function on top of the stack (with the error handler
// below it at `handlerIdx`) and, on error, throws engine::LuaException after
// restoring the stack to `restoreTop`.
void ProtectedCall(lua_State* L, int nargs, int nresults, int handlerIdx, int restoreTop);
// Pushes the environment's error handler and returns its index.
int PushErrorHandler(lua_State* L);
// Throws unless called on the main thread with a live environment.
lua_State* CheckCallable(const LuaRef& ref);

}  // namespace lua

// The template members above are defined with the converter.
#include "lua/stack.hpp"
