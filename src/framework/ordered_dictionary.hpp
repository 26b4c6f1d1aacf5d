#pragma once
// A map from text keys that enumerates in insertion order, except that an
// entry added after removals takes the slot of the entry removed last — the
// order scripts observe for the module maps, kept exactly.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/exceptions.hpp"

namespace framework {

template <class V>
class OrderedDictionary {
public:
    // Fails when the key is already present.
    void Add(const std::string& key, V value) {
        if (Find(key) >= 0)
            throw engine::ArgumentException("An item with the same key has already been added. Key: " + key);
        if (!free_.empty()) {
            size_t slot = free_.back();
            free_.pop_back();
            slots_[slot].emplace(key, std::move(value));
        } else {
            slots_.emplace_back(std::in_place, key, std::move(value));
        }
        ++count_;
    }
    // Adds or replaces.
    void Set(const std::string& key, V value) {
        long i = Find(key);
        if (i >= 0) {
            slots_[static_cast<size_t>(i)]->second = std::move(value);
        } else {
            Add(key, std::move(value));
        }
    }
    bool Remove(const std::string& key) {
        long i = Find(key);
        if (i < 0) return false;
        slots_[static_cast<size_t>(i)].reset();
        free_.push_back(static_cast<size_t>(i));
        --count_;
        return true;
    }
    bool ContainsKey(const std::string& key) const { return Find(key) >= 0; }
    const V* TryGet(const std::string& key) const {
        long i = Find(key);
        return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)]->second;
    }
    size_t Count() const { return count_; }
    void Clear() {
        slots_.clear();
        free_.clear();
        count_ = 0;
    }
    // Entries in enumeration order.
    std::vector<std::pair<std::string, V>> Entries() const {
        std::vector<std::pair<std::string, V>> out;
        out.reserve(count_);
        for (auto& s : slots_)
            if (s) out.push_back(*s);
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        out.reserve(count_);
        for (auto& s : slots_)
            if (s) out.push_back(s->second);
        return out;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> out;
        for (auto& s : slots_)
            if (s) out.push_back(s->first);
        return out;
    }

private:
    long Find(const std::string& key) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] && slots_[i]->first == key) return static_cast<long>(i);
        return -1;
    }
    std::vector<std::optional<std::pair<std::string, V>>> slots_;
    std::vector<size_t> free_;  // freed slots, the last freed on top
    size_t count_ = 0;
};

}  // namespace framework
