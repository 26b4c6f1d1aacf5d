// The websocket client, published as "Network.WebSocket".
//
// Lifetime: the four handler fields hold their Lua functions natively from
// the moment they are set. A socket in use (from Connect until its close
// event has run) keeps itself alive, like a request in flight, and lets its
// handlers go after the close event, so a handler that refers to its own
// socket keeps nothing alive past the close. Options (headers, sub-protocols,
// limits) are read by Connect; changing them afterwards has no effect.
#include <memory>
#include <optional>
#include <string>

#include "engine/exceptions.hpp"
#include "lua/class_builder.hpp"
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
    c.Field<&WebSocket::OnMessage>("OnMessage");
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
