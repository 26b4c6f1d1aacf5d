#pragma once
// The one place where native errors become Lua errors.
//
// The system Lua is built as C: lua_error unwinds with longjmp and would skip
// the destructors of every C++ object alive between the error and the
// protected call. So no published function raises a Lua error itself: it
// throws a C++ exception, Boundary() catches it, pushes the message, lets
// every C++ scope end, and only then calls lua_error from a frame that holds
// nothing to destroy.
#include <stdexcept>
#include <string>

#include <lua.hpp>

namespace lua {

// The text that marks a native exception escaping into Lua.
constexpr const char* kNativeExceptionPrefix = "native exception: ";

// A Lua usage error raised as plain text, without the native-exception
// prefix ("invalid arguments to Logger.Log!").
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Lua argument that cannot become the declared parameter. The boundary
// adds the class and member: "bad argument #2 to Foo.Bar (number expected)".
class ArgError : public ScriptError {
public:
    ArgError(int index, const std::string& reason) : ScriptError(reason), index_(index) {}
    int Index() const { return index_; }

private:
    int index_;
};

// What a published closure keeps in its first upvalue (a light userdata), so
// that errors can name the member: "Script.Network.SocketClient.Close".
struct MemberInfo {
    MemberInfo() = default;
    explicit MemberInfo(std::string n) : name(std::move(n)) {}
    virtual ~MemberInfo() = default;
    std::string name;
};

// Called inside a catch block: pushes the Lua error text for the exception
// being handled, naming the member of upvalue 1 when there is one.
void PushCaughtError(lua_State* L) noexcept;
// Debug builds: a published function left the stack unbalanced.
[[noreturn]] void StackUnbalanced(lua_State* L, int before, int results);
// "number", "nil", "Engine.Vector3" ... for messages.
std::string DescribeLuaValue(lua_State* L, int idx);

// The stack-balance guard runs in debug builds and in the sanitizer builds
// (FERLOW_LUA_STACK_GUARD), so the random-argument test checks every member.
#if !defined(NDEBUG) || defined(FERLOW_LUA_STACK_GUARD)
#define FERLOW_LUA_CHECK_STACK 1
#else
#define FERLOW_LUA_CHECK_STACK 0
#endif

template <class Body>
int RunCaught(lua_State* L, Body& body) noexcept {
    try {
        return body(L);
    } catch (...) {
        PushCaughtError(L);
        return -1;
    }
}

// Runs `body(L)`, which returns the number of results it pushed.
template <class Body>
inline int Boundary(lua_State* L, Body&& body) {
#if FERLOW_LUA_CHECK_STACK
    const int before = lua_gettop(L);
#endif
    const int n = RunCaught(L, body);
    if (n < 0) return lua_error(L);  // nothing with a destructor is alive here
#if FERLOW_LUA_CHECK_STACK
    if (lua_gettop(L) != before + n) StackUnbalanced(L, before, n);
#endif
    return n;
}

}  // namespace lua
