#pragma once
// Maps objects of an original tree to their copies during Instantiate, so
// components can point their references at the copies.
#include <memory>
#include <unordered_map>

#include "engine/object.hpp"

namespace engine {

class ReferenceMap {
public:
    void Add(const Object* original, std::shared_ptr<Object> copy) { map_[original] = std::move(copy); }
    // The copy of `ref`'s target when it lies inside the copied tree; the
    // reference unchanged otherwise.
    template <class T>
    std::weak_ptr<T> Map(const std::weak_ptr<T>& ref) const {
        auto target = ref.lock();
        if (!target) return ref;
        auto it = map_.find(target.get());
        if (it == map_.end()) return ref;
        return std::dynamic_pointer_cast<T>(it->second);
    }
    template <class T>
    T* Map(T* raw) const {
        if (!raw) return raw;
        auto it = map_.find(raw);
        return it == map_.end() ? raw : dynamic_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<const Object*, std::shared_ptr<Object>> map_;
};

}  // namespace engine
