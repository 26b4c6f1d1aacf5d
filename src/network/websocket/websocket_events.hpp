#pragma once
// The events of one connection, on their way from the pool thread that made
// them to the main thread, in order. They are packed back to back in one
// buffer: the pool thread fills a batch with everything one read brought,
// hands it over under one lock, and the main thread swaps the pending batch
// out whole and hands it back empty, so a stream of small messages costs no
// allocation per message and one posted action per run of events, however
// long.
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
        void Splice(Batch& from);
        std::string text_;
        std::vector<Entry> entries_;
    };

    explicit WebSocketEvents(std::weak_ptr<WebSocket> owner) : owner_(std::move(owner)) {}

    // Any thread: one event.
    void Push(Kind kind, std::string_view text, int code = 0);
    // Any thread: every event of `batch`, which is left empty (its storage
    // may have changed places with the pending batch's).
    void Push(Batch& batch);

private:
    void PostLocked();
    void Drain();

    std::weak_ptr<WebSocket> owner_;
    std::mutex mutex_;
    Batch pending_;  // under mutex_
    bool posted_ = false;
    Batch spare_;  // main thread: the last batch delivered, emptied, kept for its capacity
};

}  // namespace Script::Network
