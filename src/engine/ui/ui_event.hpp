#pragma once
// A list of listeners that components announce to (a button's click, a
// toggle's value change). Listeners run in the order added; one may remove
// listeners, itself included, or invoke the event again while it runs.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    UIEvent() = default;
    // Listeners are run-time links to other objects: a copied component
    // (Instantiate) starts with none.
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

    // Returns a handle for RemoveListener.
    int AddListener(Listener listener) {
        int id = next_id_++;
        listeners_.push_back({id, std::move(listener)});
        return id;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.id == id) l.fn = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.fn = nullptr;
    }
    // Removes every listener for which pred(listener) holds (bindings find
    // theirs by the callable's target type); returns how many went.
    template <class Pred>
    int RemoveListenersIf(Pred pred) {
        int n = 0;
        for (auto& l : listeners_)
            if (l.fn && pred(l.fn)) {
                l.fn = nullptr;
                ++n;
            }
        return n;
    }
    int ListenerCount() const {
        int n = 0;
        for (auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        // Removed entries are compacted only by the outermost Invoke, so a
        // nested one never shifts the entries the outer loop walks.
        struct Depth {
            int& d;
            explicit Depth(int& v) : d(v) { ++d; }
            ~Depth() { --d; }
        };
        {
            Depth depth(depth_);
            size_t n = listeners_.size();
            for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
                auto fn = listeners_[i].fn;  // a copy: the listener may remove itself
                if (fn) fn(args...);
            }
        }
        if (depth_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int next_id_ = 1;
    int depth_ = 0;
};

}  // namespace engine
