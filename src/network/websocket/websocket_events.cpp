#include "network/websocket/websocket_events.hpp"

#include <exception>

#include "framework/executors.hpp"
#include "network/websocket/websocket.hpp"

namespace Script::Network {

void WebSocketEvents::Batch::Splice(Batch& from) {
    if (empty()) {
        std::swap(*this, from);
        return;
    }
    const size_t base = text_.size();
    text_.append(from.text_);
    for (const Entry& e : from.entries_) entries_.push_back({e.kind, e.code, base + e.end});
    from.clear();
}

void WebSocketEvents::Push(Kind kind, std::string_view text, int code) {
    std::lock_guard lock(mutex_);
    pending_.Add(kind, text, code);
    PostLocked();
}

void WebSocketEvents::Push(Batch& batch) {
    if (batch.empty()) return;
    std::lock_guard lock(mutex_);
    pending_.Splice(batch);
    PostLocked();
}

void WebSocketEvents::PostLocked() {
    if (posted_) return;
    posted_ = true;
    framework::Executors::PostToMainThread([self = shared_from_this()] { self->Drain(); });
}

// A handler that throws loses none of the events after it; the first error
// is rethrown once all were delivered.
void WebSocketEvents::Drain() {
    Batch batch = std::move(spare_);
    batch.clear();
    {
        std::lock_guard lock(mutex_);
        std::swap(batch, pending_);
        posted_ = false;
    }
    if (std::shared_ptr<WebSocket> socket = owner_.lock()) {
        std::exception_ptr first;
        std::string text;  // reused: one allocation for a run of short messages
        size_t begin = 0;
        for (const Batch::Entry& e : batch.entries_) {
            text.assign(batch.text_, begin, e.end - begin);
            begin = e.end;
            try {
                switch (e.kind) {
                    case Kind::Open: socket->DeliverOpen(text); break;
                    case Kind::Text: socket->DeliverMessage(text, false); break;
                    case Kind::Binary: socket->DeliverMessage(text, true); break;
                    case Kind::Error: socket->DeliverError(text); break;
                    case Kind::Close: socket->DeliverClose(e.code, text); break;
                }
            } catch (...) {
                if (!first) first = std::current_exception();
            }
        }
        spare_ = std::move(batch);
        if (first) std::rethrow_exception(first);
    }
}

}  // namespace Script::Network
