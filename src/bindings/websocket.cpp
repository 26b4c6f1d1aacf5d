// The websocket client, published as "Network.WebSocket".
//
// Lifetime: the four handler fields hold their Lua functions natively from
// the moment they are set (OnMessage also as a run handler, its fast path). A socket in use (from Connect until its close
// event has run) keeps itself alive, like a request in flight, and lets its
// handlers go after the close event, so a handler that refers to its own
// socket keeps nothing alive past the close. Options (headers, sub-protocols,
// limits) are read by Connect; changing them afterwards has no effect.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/exceptions.hpp"
#include "lua/callback.hpp"
#include "lua/class_builder.hpp"
#include "lua/lua_env.hpp"
#include "network/websocket/websocket.hpp"

namespace {

using Script::Network::WebSocket;
using Script::Network::WebSocketOptions;

const char* StateName(WebSocket::State state) {
    switch (state) {
        case WebSocket::State::Idle: return "Idle";
        case WebSocket::State::Connecting: return "Connecting";
        case WebSocket::State::Open: return "Open";
        case WebSocket::State::Closing: return "Closing";
        case WebSocket::State::Closed: return "Closed";
    }
    return "Closed";
}

// OnMessage's fast path: a run of messages goes to the Lua function with the
// error handler pushed once and one protected call per message, and no
// native copy of the handler per message. A script that sets OnMessage
// meanwhile makes this run stale; the socket hands the rest to the new one.
struct LuaMessageRun {
    std::shared_ptr<const lua::LuaFunction> fn;
    const WebSocket* socket;
    uint64_t handlers;
    size_t operator()(const WebSocket::Message* messages, size_t count, std::exception_ptr& error) const {
        lua_State* L = lua::CheckCallable(*fn);
        const lua::StackRestore restore(L);
        const int handler = lua::PushErrorHandler(L);
        lua_checkstack(L, 4);
        size_t i = 0;
        for (; i < count; ++i) {
            if (i > 0 && socket->MessageHandlers() != handlers) break;
            fn->Push(L);
            lua_pushlstring(L, messages[i].data.data(), messages[i].data.size());
            lua_pushboolean(L, messages[i].binary);
            try {
                lua::ProtectedCall(L, 2, 0, handler, handler);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
        }
        return i;
    }
};

lua::Pushed GetOnMessage(const WebSocket& s, lua::State st) {
    const auto* run = s.OnMessageRun.target<LuaMessageRun>();
    if (run && s.OnMessage) {
        run->fn->Push(st.L);
    } else {
        lua::Stack<std::function<void(const std::string&, bool)>, void>::Push(st.L, s.OnMessage);
    }
    return lua::Pushed{1};
}

void SetOnMessage(WebSocket& s, lua::State, lua::LuaFunction fn) {
    const uint64_t handlers = s.MessageHandlersChanged();
    if (!fn) {
        s.OnMessage = nullptr;
        s.OnMessageRun = nullptr;
        return;
    }
    auto shared = std::make_shared<const lua::LuaFunction>(std::move(fn));
    s.OnMessage = [shared](const std::string& data, bool binary) { shared->Call(data, binary); };
    s.OnMessageRun = LuaMessageRun{shared, &s, handlers};
}

void CheckNotStarted(const WebSocket& s) {
    if (s.GetState() != WebSocket::State::Idle)
        throw engine::InvalidOperationException("Websocket options cannot change after Connect");
}

void SetHeader(WebSocket& s, std::string name, std::string value) {
    CheckNotStarted(s);
    if (name.empty() || name.find_first_of("\r\n: ") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos)
        throw engine::ArgumentException("Invalid request header '" + name + "'");
    s.Options().headers.emplace_back(std::move(name), std::move(value));
}

void AddSubprotocol(WebSocket& s, std::string name) {
    CheckNotStarted(s);
    if (name.empty() || name.find_first_of(" ,;\t\r\n\"") != std::string::npos)
        throw engine::ArgumentException("Invalid sub-protocol '" + name + "'");
    s.Options().subprotocols.push_back(std::move(name));
}

void SetMaxMessageSize(WebSocket& s, double bytes) {
    CheckNotStarted(s);
    if (!(bytes >= 1)) throw engine::ArgumentOutOfRangeException("MaxMessageSize must be at least 1");
    s.Options().maxMessageSize = static_cast<size_t>(bytes);
}

void SetPingInterval(WebSocket& s, double seconds) {
    CheckNotStarted(s);
    if (!(seconds >= 0)) throw engine::ArgumentOutOfRangeException("PingInterval cannot be negative");
    s.Options().pingIntervalSeconds = seconds;
}

void SetConnectTimeout(WebSocket& s, double seconds) {
    CheckNotStarted(s);
    if (!(seconds > 0)) throw engine::ArgumentOutOfRangeException("ConnectTimeout must be positive");
    s.Options().connectTimeoutSeconds = seconds;
}

void SetCaFile(WebSocket& s, std::optional<std::string> path) {
    CheckNotStarted(s);
    s.Options().caFile = path.value_or("");
}

}  // namespace

FERLOW_LUA_CLASS(WebSocket, "Network.WebSocket") {
    c.Constructor<>();
    c.Constant("NormalClosure", WebSocket::kNormalClosure);
    c.Constant("GoingAway", WebSocket::kGoingAway);
    c.Constant("ProtocolError", WebSocket::kProtocolError);
    c.Constant("AbnormalClosure", WebSocket::kAbnormalClosure);
    c.Constant("MessageTooBig", WebSocket::kMessageTooBig);
    c.Field<&WebSocket::OnOpen>("OnOpen");
    c.Property<&GetOnMessage, &SetOnMessage>("OnMessage");
    c.Field<&WebSocket::OnError>("OnError");
    c.Field<&WebSocket::OnClose>("OnClose");
    c.Method<&SetHeader>("SetHeader");
    c.Method<&AddSubprotocol>("AddSubprotocol");
    c.Property<[](WebSocket& s) { return static_cast<double>(s.Options().maxMessageSize); }, &SetMaxMessageSize>(
        "MaxMessageSize");
    c.Property<[](WebSocket& s) { return s.Options().pingIntervalSeconds; }, &SetPingInterval>("PingInterval");
    c.Property<[](WebSocket& s) { return s.Options().connectTimeoutSeconds; }, &SetConnectTimeout>("ConnectTimeout");
    c.Property<[](WebSocket& s) { return s.Options().caFile; }, &SetCaFile>("CaFile");
    // A connect reaches outside the process.
    c.Method<&WebSocket::Connect>("Connect").NoFuzz("Connect");
    c.Method<&WebSocket::SendText>("Send");
    c.Method<&WebSocket::SendBinary>("SendBinary");
    c.Method<[](WebSocket& s) { s.Close(); }>("Close");
    c.Method<[](WebSocket& s, int code) { s.Close(code); }>("Close");
    c.Method<[](WebSocket& s, int code, std::string reason) { s.Close(code, std::move(reason)); }>("Close");
    c.Property<[](const WebSocket& s) { return std::string(StateName(s.GetState())); }>("State");
    c.Property<&WebSocket::Url>("Url");
    c.Property<&WebSocket::Protocol>("Protocol");
    c.Property<[](const WebSocket& s) { return static_cast<double>(s.BufferedAmount()); }>("BufferedAmount");
}
