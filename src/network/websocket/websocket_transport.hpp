#pragma once
// What a WebSocket drives: one connection on the network runtime's pool.
// Made by Connect; its calls come from the main thread and only queue work
// on the connection's strand. Plain header: Beast stays in the .cpp.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "network/websocket/websocket.hpp"

namespace Script::Network {

class WebSocketTransport {
public:
    virtual ~WebSocketTransport() = default;

    // Parses `url` (ArgumentException for anything but ws:// and wss://) and
    // starts connecting; events reach `owner` on the main thread.
    static std::shared_ptr<WebSocketTransport> Open(const std::string& url, const WebSocketOptions& options,
                                                    std::weak_ptr<WebSocket> owner);

    virtual void Send(std::string data, bool binary) = 0;
    virtual void Close(int code, std::string reason) = 0;
    // Ends the connection at once, without a closing handshake; its events
    // go nowhere. For a socket released at shutdown.
    virtual void Drop() = 0;

    size_t Buffered() const { return buffered_.load(std::memory_order_relaxed); }

protected:
    std::atomic<size_t> buffered_{0};
};

}  // namespace Script::Network
