#pragma once
// The events of one connection, on their way from the pool thread that made
// them to the main thread, in order. They are packed back to back in one
// buffer that the main thread swaps out whole and hands back empty, so a
// stream of small messages costs no allocation per message and one posted
// action per run of events, however long.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Script::Network {

class WebSocket;

class WebSocketEvents : public std::enable_shared_from_this<WebSocketEvents> {
public:
    enum class Kind : unsigned char { Open, Text, Binary, Error, Close };

    explicit WebSocketEvents(std::weak_ptr<WebSocket> owner) : owner_(std::move(owner)) {}

    // Any thread. `text`: the sub-protocol, the message, the error text or
    // the close reason; `code` only for Close.
    void Push(Kind kind, std::string_view text, int code = 0);

private:
    struct Entry {
        Kind kind;
        int code;
        size_t end;  // where the entry's text ends in Batch::text
    };
    struct Batch {
        std::string text;
        std::vector<Entry> entries;
    };

    void Drain();

    std::weak_ptr<WebSocket> owner_;
    std::mutex mutex_;
    Batch pending_;  // under mutex_
    bool posted_ = false;
    Batch spare_;  // main thread: the last batch delivered, emptied, kept for its capacity
};

}  // namespace Script::Network
