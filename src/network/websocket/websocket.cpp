#include "network/websocket/websocket.hpp"

#include <algorithm>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "network/websocket/websocket_transport.hpp"

namespace Script::Network {

namespace {

// The sockets in use, each held by itself: the engine's shutdown, or the
// process's exit when no engine ran, releases the ones still there. Made
// after the network runtime (by the first Connect), so at exit it goes
// before the runtime does.
struct InUse {
    std::vector<WebSocket*> sockets;
    unsigned hookedGeneration = 0;
    ~InUse() { WebSocket::ReleaseAll(); }
};

InUse& Sockets() {
    static InUse inUse;
    return inUse;
}

}  // namespace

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
    InUse& inUse = Sockets();
    inUse.sockets.push_back(this);
    if (engine::Engine* eng = engine::Engine::Current();
        eng && !eng->IsShutDown() && inUse.hookedGeneration != eng->Generation()) {
        inUse.hookedGeneration = eng->Generation();
        // Before the Lua environment ends: the handlers hold its functions.
        eng->AddShutdownHook([] { ReleaseAll(); });
    }
}

void WebSocket::ReleaseAll() {
    std::vector<WebSocket*> sockets;
    sockets.swap(Sockets().sockets);
    for (WebSocket* s : sockets) s->Release();
}

void WebSocket::Release() {
    if (transport_) transport_->Drop();
    state_ = State::Closed;
    LetGo();
}

void WebSocket::LetGo() {
    auto& sockets = Sockets().sockets;
    sockets.erase(std::remove(sockets.begin(), sockets.end(), this), sockets.end());
    OnOpen = nullptr;
    OnMessage = nullptr;
    OnMessageRun = nullptr;
    ++messageHandlers_;
    OnError = nullptr;
    OnClose = nullptr;
    // Last: it may hold the only reference left to this socket.
    std::shared_ptr<WebSocket> hold = std::move(inUse_);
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

void WebSocket::DeliverMessages(const Message* messages, size_t count) {
    std::exception_ptr first;
    std::string text;  // reused: one allocation for a run of short messages
    size_t i = 0;
    while (i < count && state_ != State::Closed) {
        // Read again after every call: a handler may replace the handlers.
        if (auto run = OnMessageRun) {
            std::exception_ptr error;
            i += std::max<size_t>(1, run(messages + i, count - i, error));
            if (error && !first) first = error;
            continue;
        }
        text.assign(messages[i].data);
        try {
            DeliverMessage(text, messages[i].binary);
        } catch (...) {
            if (!first) first = std::current_exception();
        }
        ++i;
    }
    if (first) std::rethrow_exception(first);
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
    std::shared_ptr<WebSocket> hold = inUse_;
    LetGo();
    if (onClose) onClose(code, reason);
}

}  // namespace Script::Network
