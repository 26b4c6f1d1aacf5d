/*
 * Keeps one process-wide table from a result's type to its operations; the first registration of a
 * type wins and later ones change nothing.
 */
#include <unordered_map>

#include "lua/stack.hpp"

namespace lua {

namespace {
std::unordered_map<std::type_index, ResultOps>& Ops() {
    static std::unordered_map<std::type_index, ResultOps> ops;
    return ops;
}
}  // namespace

void RegisterResultOps(std::type_index type, const ResultOps& ops) { Ops().try_emplace(type, ops); }

// Entries are not erased, and the map keeps their addresses when it grows, so the returned pointer
// stays valid.
const ResultOps* FindResultOps(const framework::AsyncResultBase& r) {
    auto it = Ops().find(typeid(r));
    return it == Ops().end() ? nullptr : &it->second;
}

}  // namespace lua
