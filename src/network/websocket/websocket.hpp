#pragma once
// A websocket client (ws:// and wss://): text and binary messages both ways,
// fragmented messages reassembled, pings answered, an optional keep-alive
// ping, close with a code and a reason both ways, a message size limit.
//
// Threads: everything here belongs to the main thread. The transport runs on
// the network runtime's pool (the socket client's I/O context) and hands its
// events to the main thread in the order they happened: open, then messages,
// then at most one error, then exactly one close. A socket in use keeps
// itself alive until its close event has run, so a connection that scripts
// stop referring to still ends cleanly; Close ends it early. The engine's
// shutdown (or the process's exit) releases the sockets still in use.
//
// Only this header is seen by users; Boost.Beast stays inside
// websocket_transport.cpp.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Script::Network {

struct WebSocketOptions {
    static constexpr size_t kDefaultMaxMessageSize = 16u * 1024 * 1024;

    // Sent with the opening handshake (name, value).
    std::vector<std::pair<std::string, std::string>> headers;
    // Offered in Sec-WebSocket-Protocol; the server's choice is Protocol().
    std::vector<std::string> subprotocols;
    // The largest message taken (after reassembly); a larger one fails the
    // connection: an error event, then a close with code 1009.
    size_t maxMessageSize = kDefaultMaxMessageSize;
    // A ping after this long without traffic; when nothing at all arrives
    // for twice as long, the connection is given up. 0: no keep-alive ping.
    double pingIntervalSeconds = 0;
    // Longest wait for the TCP, TLS and websocket handshakes together.
    double connectTimeoutSeconds = 30;
    // A PEM file of extra trusted certificates beside the system's store.
    std::string caFile;
};

class WebSocketTransport;

class WebSocket : public std::enable_shared_from_this<WebSocket> {
public:
    enum class State { Idle, Connecting, Open, Closing, Closed };

    // Close codes scripts meet most.
    static constexpr int kNormalClosure = 1000;
    static constexpr int kGoingAway = 1001;
    static constexpr int kProtocolError = 1002;
    static constexpr int kAbnormalClosure = 1006;  // no close frame: the connection was lost
    static constexpr int kMessageTooBig = 1009;

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    std::function<void()> OnOpen;
    // (data, isBinary)
    std::function<void(const std::string&, bool)> OnMessage;
    // Optional, in OnMessage's place: takes a run of messages in one call,
    // for a binding that delivers many at less cost than one OnMessage call
    // each. It takes at least one, stops early once the handlers were
    // replaced (MessageHandlersChanged), keeps the first error of a handler
    // in `error` and goes on; returns how many it took.
    struct Message {
        std::string_view data;
        bool binary;
    };
    std::function<size_t(const Message* messages, size_t count, std::exception_ptr& error)> OnMessageRun;
    // Bumped by whoever sets OnMessage and OnMessageRun together, so a run in
    // progress sees that it is stale.
    uint64_t MessageHandlersChanged() { return ++messageHandlers_; }
    uint64_t MessageHandlers() const { return messageHandlers_; }
    std::function<void(const std::string&)> OnError;
    // (code, reason); 1006 with an empty reason when no close frame came.
    std::function<void(int, const std::string&)> OnClose;

    WebSocketOptions& Options() { return options_; }

    // Starts connecting to a ws:// or wss:// address. Once per socket
    // (InvalidOperationException again); ArgumentException for an address of
    // another form. Failures to connect arrive as an error and a close event.
    void Connect(const std::string& url);
    // Queues a message; false (and nothing sent) unless the socket is open.
    bool SendText(std::string text);
    bool SendBinary(std::string data);
    // Starts the closing handshake with `code` (1000 or 3000-4999) and a
    // reason of at most 123 bytes (ArgumentException otherwise). Before the
    // socket is open it abandons the attempt; the close event follows either
    // way. No effect once closing.
    void Close(int code = kNormalClosure, std::string reason = {});

    State GetState() const { return state_; }
    const std::string& Url() const { return url_; }
    // The sub-protocol the server chose; empty for none.
    const std::string& Protocol() const { return protocol_; }
    // Bytes queued for sending that have not been written yet.
    size_t BufferedAmount() const;

    // Ends every socket still connecting or open at once, without a closing
    // handshake or any event, and lets go of their handlers, so each is freed
    // once nothing else holds it. Run by the engine's shutdown and at exit.
    static void ReleaseAll();

    // Called by the transport, on the main thread, in order.
    void DeliverOpen(const std::string& protocol);
    void DeliverMessage(const std::string& data, bool binary);
    // A run of messages, through OnMessageRun when set (else OnMessage each).
    void DeliverMessages(const Message* messages, size_t count);
    void DeliverError(const std::string& text);
    void DeliverClose(int code, const std::string& reason);

private:
    void Release();
    // Out of the in-use list; the handlers and the self-reference go.
    void LetGo();

    WebSocketOptions options_;
    std::string url_;
    State state_ = State::Idle;
    std::string protocol_;
    std::shared_ptr<WebSocketTransport> transport_;
    // Held from Connect until the close event has run.
    std::shared_ptr<WebSocket> inUse_;
    uint64_t messageHandlers_ = 0;
};

}  // namespace Script::Network
