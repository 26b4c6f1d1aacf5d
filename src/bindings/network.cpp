// The socket client, published as "Script.Network.SocketClient". Its result
// codes and report records stay native: scripts see the codes as integers.
//
// The four callback fields take Lua functions (or nil). A report callback
// receives the script's own client value as its sender (sender == client).
//
// Where the functions live: not in native references, but in a table keyed
// weakly by the client's userdata (an ephemeron). Scripts routinely write
// callbacks that use their client; held from native code, such a function
// would keep its client, and with it the connection, alive forever. Held
// this way, the client and its functions go together once the scripts let
// go. The native fields hold small handlers that find the function when they
// run; copying one (the client copies the message handler for every
// message) costs nothing.
#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "framework/executors.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"
#include "network/socket_client.hpp"

namespace {

using Script::Network::SocketClient;
using Script::Network::SocketEventHandler;

// Slots of a client's callback table.
enum Slot : int { kOnConnect = 1, kOnClosed, kOnSendMsg, kReceivePkg };

// Registry key of the userdata -> {functions by slot} table.
const char kCallbacksKey = 0;

// Pushes the callbacks table (made on first use).
void PushCallbackTable(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCallbacksKey) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kCallbacksKey);
}

// Pushes the client's table of functions by slot and the client's own Lua
// value (slots below client). Pushes nothing and returns false when the
// client has no Lua value any more (the scripts let it go) or no functions.
bool PushSlots(lua_State* L, lua::LuaEnv& env, const SocketClient* client) {
    const int top = lua_gettop(L);
    // The identity cache holds the client's userdata while scripts hold it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, env.ObjectCacheRef());
    if (lua_rawgetp(L, -1, client) != LUA_TUSERDATA) {
        lua_settop(L, top);
        return false;
    }
    PushCallbackTable(L);     // cache, client, callbacks
    lua_pushvalue(L, -2);
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_settop(L, top);
        return false;
    }
    // cache, client, callbacks, slots -> slots, client
    lua_replace(L, top + 1);
    lua_settop(L, top + 2);
    return true;
}

// Pushes the function in `slot` of the client and the client's own Lua value
// (function below client). Pushes nothing and returns false when the client
// has no Lua value any more or the slot is empty.
bool PushCallback(lua_State* L, lua::LuaEnv& env, const SocketClient* client, int slot) {
    const int top = lua_gettop(L);
    if (!PushSlots(L, env, client)) return false;
    if (lua_rawgeti(L, top + 1, slot) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return false;
    }
    lua_replace(L, top + 1);  // function, client
    return true;
}

// Where a report enters Lua: throws off the main thread and drops the report
// without a shared environment; else runs `body` with the environment, its
// state and the stack height `top`, above which the error handler is pushed
// (at top + 1). The stack is back at `top` afterwards, whatever `body` does.
template <class Body>
void EnterLua(Body body) {
    if (!engine::MainThread::IsCurrent())
        throw engine::InvalidOperationException("Lua entered from a thread other than the main thread");
    if (!lua::LuaEnv::HasShared()) return;
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    lua_State* L = env.State();
    const lua::StackRestore restore(L);
    env.PushErrorHandler(L);
    body(env, L, restore.top);
}

// Runs the function of `slot` with the client (when `withSender`) and the
// values `pushArgs` pushes. A Lua error is thrown as engine::LuaException;
// a client without a Lua value or without the function drops the call.
template <class PushArgs>
void CallSlot(const SocketClient* client, int slot, bool withSender, int nargs, PushArgs pushArgs) {
    EnterLua([&](lua::LuaEnv& env, lua_State* L, int top) {
        if (!PushCallback(L, env, client, slot)) return;
        if (!withSender) lua_pop(L, 1);
        pushArgs(L);
        lua::ProtectedCall(L, nargs + (withSender ? 1 : 0), 0, top + 1, top);
    });
}

// Each function a script assigns to a report field is also kept in the
// client's slots under a key of its own, so a report handed over before the
// field changed still reaches that function. The key is dropped once no
// copy of the handler is left (the field and reports in flight).
class ReportKey {
public:
    explicit ReportKey(const SocketClient* client) : client_(client), key_(NextKey()) {}
    ~ReportKey() {
        // Possibly on a pool thread (a report dropped in flight): the slots
        // are touched on the main thread. A queue already shut down means
        // the environment is going too: nothing to drop then.
        try {
            Drop();
        } catch (...) {
        }
    }
    int Key() const { return key_; }

private:
    void Drop() const {
        framework::Executors::PostToMainThread([client = client_, key = key_] {
            if (!lua::LuaEnv::HasShared()) return;
            lua::LuaEnv& env = lua::LuaEnv::Shared();
            lua_State* L = env.State();
            const lua::StackRestore restore(L);
            if (!PushSlots(L, env, client)) return;
            lua_pushnil(L);
            lua_rawseti(L, -3, key);
        });
    }
    static int NextKey() {
        static std::atomic<int> next{kReceivePkg + 1};
        return next++;
    }
    const SocketClient* client_;
    int key_;
};

// OnConnectFunc, OnClosedFunc, OnSendMsgFunc: (sender, result, msg).
struct LuaReportHandler {
    std::shared_ptr<const ReportKey> key;
    void operator()(SocketClient* sender, int result, const std::string& msg) const {
        CallSlot(sender, key->Key(), true, 2, [&](lua_State* L) {
            lua_pushinteger(L, result);
            lua_pushlstring(L, msg.data(), msg.size());
        });
    }
};

// ReceivePkgHandle: (message).
struct LuaMessageHandler {
    const SocketClient* client;
    void operator()(const std::string& message) const {
        CallSlot(client, kReceivePkg, false, 1, [&](lua_State* L) { lua_pushlstring(L, message.data(), message.size()); });
    }
};

// The messages of one read: the lookups happen once, then each message is
// one protected call. The slot is read again for every message, so a
// function that replaces or clears ReceivePkgHandle takes effect at the next
// message, as with one report per message.
struct LuaMessageBatchHandler {
    const SocketClient* client;
    void operator()(const Script::Network::MessageBatch& messages) const {
        std::exception_ptr first;
        EnterLua([&](lua::LuaEnv& env, lua_State* L, int top) {
            if (!PushSlots(L, env, client)) return;
            lua_pop(L, 1);  // slots at top + 2
            lua_checkstack(L, 4);
            for (size_t i = 0; i < messages.size(); ++i) {
                if (lua_rawgeti(L, top + 2, kReceivePkg) != LUA_TFUNCTION) {
                    lua_pop(L, 1);
                    continue;
                }
                const std::string_view m = messages[i];
                lua_pushlstring(L, m.data(), m.size());
                try {
                    lua::ProtectedCall(L, 1, 0, top + 1, top + 2);
                } catch (...) {
                    if (!first) first = std::current_exception();
                }
            }
        });
        if (first) std::rethrow_exception(first);
    }
};

// The function in the client's slot, nil when the field is unset.
lua::Pushed GetCallback(lua_State* L, const SocketClient& client, bool set, int slot) {
    const int top = lua_gettop(L);
    if (set && PushCallback(L, lua::LuaEnv::From(L), &client, slot)) {
        lua_pop(L, 1);  // the client
    } else {
        lua_settop(L, top);
        lua_pushnil(L);
    }
    return lua::Pushed{1};
}

// Stores the function (or nil) in the client's slot; the client is argument 1.
void StoreCallback(lua_State* L, int slot, const lua::LuaFunction& fn) {
    PushCallbackTable(L);
    lua_pushvalue(L, 1);
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 4, 0);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    fn.Push(L);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 2);
}

template <int kSlot, Script::Network::ReportCallback SocketClient::*Field>
lua::Pushed GetReportField(const SocketClient& client, lua::State s) {
    return GetCallback(s.L, client, static_cast<bool>(client.*Field), kSlot);
}

template <int kSlot, Script::Network::ReportCallback SocketClient::*Field>
void SetReportField(SocketClient& client, lua::State s, lua::LuaFunction fn) {
    StoreCallback(s.L, kSlot, fn);
    if (fn) {
        auto key = std::make_shared<const ReportKey>(&client);
        StoreCallback(s.L, key->Key(), fn);
        client.*Field = LuaReportHandler{std::move(key)};
    } else {
        client.*Field = nullptr;
    }
}

lua::Pushed GetMessageField(const SocketClient& client, lua::State s) {
    return GetCallback(s.L, client, static_cast<bool>(client.ReceivePkgHandle), kReceivePkg);
}

void SetMessageField(SocketClient& client, lua::State s, lua::LuaFunction fn) {
    StoreCallback(s.L, kReceivePkg, fn);
    if (fn) {
        client.ReceivePkgHandle = LuaMessageHandler{&client};
        client.ReceivePkgBatch = LuaMessageBatchHandler{&client};
    } else {
        client.ReceivePkgHandle = nullptr;
        client.ReceivePkgBatch = nullptr;
    }
}

}  // namespace

FERLOW_LUA_CLASS(SocketClient, "Script.Network.SocketClient") {
    c.Constructor<>();
    c.Method<&SocketClient::SetHostPort>("SetHostPort");
    // A lookup and a connect reach outside the process.
    c.Method<&SocketClient::SendConnect>("SendConnect").NoFuzz("SendConnect");
    c.Method<&SocketClient::SendMessage>("SendMessage");
    c.Method<&SocketClient::Close>("Close");
    c.Property<&GetReportField<kOnConnect, &SocketClient::OnConnectFunc>,
               &SetReportField<kOnConnect, &SocketClient::OnConnectFunc>>("OnConnectFunc");
    c.Property<&GetReportField<kOnClosed, &SocketClient::OnClosedFunc>,
               &SetReportField<kOnClosed, &SocketClient::OnClosedFunc>>("OnClosedFunc");
    c.Property<&GetReportField<kOnSendMsg, &SocketClient::OnSendMsgFunc>,
               &SetReportField<kOnSendMsg, &SocketClient::OnSendMsgFunc>>("OnSendMsgFunc");
    c.Property<&GetMessageField, &SetMessageField>("ReceivePkgHandle");
}
