#pragma once
// A list of listeners that components announce to (a button's click, a
// toggle's value change). Listeners run in the order added; one may remove
// listeners, itself included, while the event runs.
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
    int ListenerCount() const {
        int n = 0;
        for (auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        size_t n = listeners_.size();
        for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
            auto fn = listeners_[i].fn;  // a copy: the listener may remove itself
            if (fn) fn(args...);
        }
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int next_id_ = 1;
};

}  // namespace engine
