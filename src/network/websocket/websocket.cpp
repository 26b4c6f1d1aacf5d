#include "network/websocket/websocket.hpp"

#include "engine/exceptions.hpp"
#include "network/websocket/websocket_transport.hpp"

namespace Script::Network {

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    // Reached only while idle or closed (a socket in use holds itself).
    if (transport_) transport_->Close(kGoingAway, {});
}

void WebSocket::Connect(const std::string& url) {
    if (state_ != State::Idle) throw engine::InvalidOperationException("The websocket has already been connected");
    std::weak_ptr<WebSocket> self = weak_from_this();
    if (self.expired()) throw engine::InvalidOperationException("WebSocket must be owned by a std::shared_ptr");
    transport_ = WebSocketTransport::Open(url, options_, self);
    url_ = url;
    state_ = State::Connecting;
    inUse_ = shared_from_this();
}

bool WebSocket::SendText(std::string text) {
    if (state_ != State::Open) return false;
    transport_->Send(std::move(text), false);
    return true;
}

bool WebSocket::SendBinary(std::string data) {
    if (state_ != State::Open) return false;
    transport_->Send(std::move(data), true);
    return true;
}

void WebSocket::Close(int code, std::string reason) {
    if (code != kNormalClosure && (code < 3000 || code > 4999))
        throw engine::ArgumentException("A close code must be 1000 or within 3000-4999, not " + std::to_string(code));
    // The reason travels in a control frame: 125 bytes with the code.
    if (reason.size() > 123) throw engine::ArgumentException("A close reason is at most 123 bytes");
    if (state_ != State::Connecting && state_ != State::Open) return;
    state_ = State::Closing;
    transport_->Close(code, std::move(reason));
}

size_t WebSocket::BufferedAmount() const { return transport_ ? transport_->Buffered() : 0; }

void WebSocket::DeliverOpen(const std::string& protocol) {
    if (state_ != State::Connecting) return;  // abandoned meanwhile: the close follows
    state_ = State::Open;
    protocol_ = protocol;
    if (auto handler = OnOpen) handler();
}

void WebSocket::DeliverMessage(const std::string& data, bool binary) {
    if (state_ == State::Closed) return;
    if (auto handler = OnMessage) handler(data, binary);
}

void WebSocket::DeliverError(const std::string& text) {
    if (state_ == State::Closed) return;
    if (auto handler = OnError) handler(text);
}

void WebSocket::DeliverClose(int code, const std::string& reason) {
    if (state_ == State::Closed) return;
    state_ = State::Closed;
    // The handlers are let go once the last event has run: they often refer
    // to this socket, and a closed socket is never used again.
    auto onClose = std::move(OnClose);
    OnOpen = nullptr;
    OnMessage = nullptr;
    OnError = nullptr;
    OnClose = nullptr;
    std::shared_ptr<WebSocket> hold = std::move(inUse_);
    if (onClose) onClose(code, reason);
}

}  // namespace Script::Network
