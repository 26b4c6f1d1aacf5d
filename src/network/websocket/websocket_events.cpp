/*
 * Carries a connection's events to the main thread in the order they were pushed. Pushing appends
 * to the pending batches under the lock and posts a drain unless one is already waiting. The drain
 * swaps the pending batches out, delivers them to the socket with the lock released, so handlers
 * may cause further pushes, and then keeps a few emptied batches for their capacity.
 */
#include "network/websocket/websocket_events.hpp"

#include <exception>

#include "framework/executors.hpp"
#include "network/websocket/websocket.hpp"

namespace Script::Network {

namespace {
// Emptied batches kept for reuse; more are freed.
constexpr size_t kSpareBatches = 4;
}  // namespace

void WebSocketEvents::Push(Kind kind, std::string_view text, int code) {
    std::lock_guard lock(mutex_);
    // A single event joins the last pending batch, behind what is already there; a new batch is
    // started only when nothing is pending.
    if (pending_.empty()) {
        pending_.emplace_back();
        if (!spare_.empty()) {
            std::swap(pending_.back(), spare_.back());
            spare_.pop_back();
        }
    }
    pending_.back().Add(kind, text, code);
    PostLocked();
}

void WebSocketEvents::Push(Batch& batch) {
    if (batch.empty()) return;
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(batch));
    // Puts the moved-from batch back into a known empty state before a spare's storage is swapped
    // in.
    batch = Batch();
    if (!spare_.empty()) {
        std::swap(batch, spare_.back());
        spare_.pop_back();
    }
    PostLocked();
}

void WebSocketEvents::PostLocked() {
    if (posted_) return;
    posted_ = true;
    // The action holds a strong reference, so this object outlives its connection until the drain
    // has run.
    framework::Executors::PostToMainThread([self = shared_from_this()] { self->Drain(); });
}

// A handler that throws loses none of the events after it; the first error
// is rethrown once all were delivered.
void WebSocketEvents::Drain() {
    draining_.clear();
    {
        // The flag is cleared under the same lock as the swap: an event pushed during delivery
        // lands in the fresh pending list and posts another drain.
        std::lock_guard lock(mutex_);
        std::swap(draining_, pending_);
        posted_ = false;
    }
    std::exception_ptr first;
    // Held for the whole drain, because the close event drops the socket's reference to itself.
    // With the socket already gone the events are discarded, but their batches are still recycled.
    if (std::shared_ptr<WebSocket> socket = owner_.lock()) {
        auto deliver = [&](auto&& f) {
            try {
                f();
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        };
        std::string text;
        for (const Batch& batch : draining_) {
            size_t begin = 0;
            for (size_t i = 0; i < batch.entries_.size();) {
                const Batch::Entry& e = batch.entries_[i];
                if (e.kind == Kind::Text || e.kind == Kind::Binary) {
                    // A run of messages goes in one call, as views into the batch.
                    run_.clear();
                    for (; i < batch.entries_.size(); ++i) {
                        const Batch::Entry& m = batch.entries_[i];
                        if (m.kind != Kind::Text && m.kind != Kind::Binary) break;
                        // An entry stores only its end, so its start is the previous entry's end:
                        // ends 2 and 7 give the bytes 0-1 and 2-6.
                        run_.push_back({std::string_view(batch.text_).substr(begin, m.end - begin), m.kind == Kind::Binary});
                        begin = m.end;
                    }
                    deliver([&] { socket->DeliverMessages(run_.data(), run_.size()); });
                    continue;
                }
                text.assign(batch.text_, begin, e.end - begin);
                begin = e.end;
                ++i;
                deliver([&] {
                    switch (e.kind) {
                        case Kind::Open: socket->DeliverOpen(text); break;
                        case Kind::Error: socket->DeliverError(text); break;
                        case Kind::Close: socket->DeliverClose(e.code, text); break;
                        default: break;
                    }
                });
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        for (Batch& batch : draining_) {
            if (spare_.size() >= kSpareBatches) break;
            batch.clear();
            spare_.push_back(std::move(batch));
        }
    }
    draining_.clear();
    if (first) std::rethrow_exception(first);
}

}  // namespace Script::Network
