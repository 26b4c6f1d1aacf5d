#pragma once
// The events of one connection, on their way from the pool thread that made
// them to the main thread, in order. A batch packs events back to back in one
// buffer: the pool thread fills one with everything a read brought and hands
// it over under one lock, getting an emptied one back; the main thread takes
// every batch handed over since its last turn, delivers them and returns them
// empty. So a stream of small messages costs no allocation per message, no
// copy between the threads, and one posted action per run of events.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "network/websocket/websocket.hpp"

namespace Script::Network {

class WebSocketEvents : public std::enable_shared_from_this<WebSocketEvents> {
public:
    enum class Kind : unsigned char { Open, Text, Binary, Error, Close };

    class Batch {
    public:
        // `text`: the sub-protocol, the message, the error text or the close
        // reason; `code` only for Close.
        void Add(Kind kind, std::string_view text, int code = 0) {
            text_.append(text);
            entries_.push_back({kind, code, text_.size()});
        }
        bool empty() const { return entries_.empty(); }
        void clear() {
            text_.clear();
            entries_.clear();
        }

    private:
        friend class WebSocketEvents;
        struct Entry {
            Kind kind;
            int code;
            size_t end;  // where the entry's text ends in text_
        };
        std::string text_;
        std::vector<Entry> entries_;
    };

    explicit WebSocketEvents(std::weak_ptr<WebSocket> owner) : owner_(std::move(owner)) {}

    // Any thread: one event.
    void Push(Kind kind, std::string_view text, int code = 0);
    // Any thread: every event of `batch`, which comes back empty (another
    // batch's storage, kept for its capacity).
    void Push(Batch& batch);

private:
    void PostLocked();
    void Drain();

    std::weak_ptr<WebSocket> owner_;
    std::mutex mutex_;
    // Under mutex_: handed over, in order, and emptied ones for reuse.
    std::vector<Batch> pending_;
    std::vector<Batch> spare_;
    bool posted_ = false;
    std::vector<Batch> draining_;  // main thread: the batches being delivered
    std::vector<WebSocket::Message> run_;  // main thread: the messages of one run
};

}  // namespace Script::Network
