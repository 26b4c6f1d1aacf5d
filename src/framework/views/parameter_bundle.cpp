/*
 * Looks values up in the bundle's ordered map: Keys copies the names in ascending order, while
 * Find lends a pointer that dies with its entry.
 */
#include "framework/views/parameter_bundle.hpp"

namespace framework {

std::vector<std::string> ParameterBundle::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (auto& [k, v] : values_) keys.push_back(k);
    return keys;
}

const ParameterBundle::Value* ParameterBundle::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

}  // namespace framework
