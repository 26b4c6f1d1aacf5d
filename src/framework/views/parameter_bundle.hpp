#pragma once
// A small key -> value bundle handed to a window when it is created: booleans,
// integers, numbers, strings and object references.
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/views/object_ref.hpp"

namespace framework {

class ParameterBundle {
public:
    using Value = std::variant<std::monostate, bool, int64_t, double, std::string, ObjectRef>;

    // One overload per kind, so a bool or a double is never stored as an integer.
    void Put(const std::string& key, bool value) { values_[key] = value; }
    void Put(const std::string& key, int value) { values_[key] = int64_t{value}; }
    void Put(const std::string& key, int64_t value) { values_[key] = value; }
    void Put(const std::string& key, double value) { values_[key] = value; }
    void Put(const std::string& key, const char* text) { values_[key] = std::string(text ? text : ""); }
    void Put(const std::string& key, std::string text) { values_[key] = std::move(text); }
    void Put(const std::string& key, ObjectRef object) { values_[key] = std::move(object); }
    bool Remove(const std::string& key) { return values_.erase(key) != 0; }
    void Clear() { values_.clear(); }

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    size_t Count() const { return values_.size(); }
    std::vector<std::string> Keys() const;
    // The stored value, or null when the key is absent.
    const Value* Find(const std::string& key) const;

    // The value as T; integers and numbers convert to each other. An absent
    // key or a value of another kind gives the fallback.
    template <class T>
    T Get(const std::string& key, T fallback = T{}) const {
        const Value* v = Find(key);
        if (!v) return fallback;
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, ObjectRef>) {
            if (auto* p = std::get_if<T>(v)) return *p;
        } else if constexpr (std::is_arithmetic_v<T>) {
            if (auto* i = std::get_if<int64_t>(v)) return static_cast<T>(*i);
            if (auto* d = std::get_if<double>(v)) return static_cast<T>(*d);
        } else {
            static_assert(sizeof(T) == 0, "unsupported bundle value type");
        }
        return fallback;
    }

private:
    std::map<std::string, Value> values_;
};

}  // namespace framework
