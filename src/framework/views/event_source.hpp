#pragma once
// A list of handlers for one notification. Handlers added or removed while the
// notification runs take effect at once for removal (a removed handler is not
// called) and from the next raise for addition. Main-thread objects: no locking.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace framework {

template <class... Args>
class EventSource {
public:
    using Handler = std::function<void(Args...)>;

    // Returns the token that removes the handler again; tokens start at 1.
    int Add(Handler handler) {
        if (!handler) return 0;
        auto entry = std::make_shared<Entry>(Entry{next_token_++, std::move(handler), false});
        entries_.push_back(entry);
        return entry->token;
    }
    bool Remove(int token) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->token == token) {
                (*it)->removed = true;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e->removed = true;
        entries_.clear();
    }
    // Moves every handler, with its token, to `other`, which has none yet
    // (so no token is taken twice): whoever removes one by its token on
    // `other` reaches it there.
    void MoveTo(EventSource& other) {
        for (auto& e : entries_) other.entries_.push_back(std::move(e));
        entries_.clear();
        other.next_token_ = std::max(other.next_token_, next_token_);
    }
    size_t Count() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    // Calls the handlers in the order added. An error a handler raises ends
    // the raise and reaches the caller.
    void Raise(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (!e->removed) e->handler(args...);
    }

    // Calls every handler, handing each handler's error to `onError`, so one
    // failing handler does not keep the others from being told.
    template <class OnError>
    void RaiseAll(OnError&& onError, Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (e->removed) continue;
            try {
                e->handler(args...);
            } catch (...) {
                onError(std::current_exception());
            }
        }
    }

private:
    struct Entry {
        int token;
        Handler handler;
        bool removed;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    int next_token_ = 1;
};

}  // namespace framework
