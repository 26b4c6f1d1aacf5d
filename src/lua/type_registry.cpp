/*
 * Gives each registered type an integer id and answers lookups by name, by C++ type and by
 * inheritance. Add appends to one vector and fills the maps that the finders read; entries are not
 * removed, so an id stays a valid index. Upcast and IsA follow the base links stored in the
 * entries.
 */
#include "lua/type_registry.hpp"

#include "engine/exceptions.hpp"
#include "lua/value_types.hpp"

namespace lua {

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

// Passes itself on, because calling Instance() here would re-enter the initialisation of its own
// static.
TypeRegistry::TypeRegistry() {
    types_.emplace_back();  // id 0: no type
    // The value types belong to this layer, so they are known without any
    // static initialiser having to run first.
    RegisterBuiltinValueTypes(*this);
}

TypeId TypeRegistry::Add(std::string fullName, TypeKind kind, std::type_index cppType,
                         void (*unit)(ClassBuilderBase&), const engine::Object* (*asEngineObject)(void*),
                         uint32_t valueSize) {
    if (by_name_.count(fullName)) throw engine::InvalidOperationException("class registered twice: " + fullName);
    TypeInfo info;
    // Taken before the push, so the id equals the index the entry is about to get.
    info.id = static_cast<TypeId>(types_.size());
    info.fullName = fullName;
    info.kind = kind;
    info.cppType = cppType;
    info.unit = unit;
    info.asEngineObject = asEngineObject;
    info.valueSize = valueSize;
    types_.push_back(std::move(info));
    TypeId id = types_.back().id;
    by_name_[fullName] = id;
    // emplace keeps the first id when one C++ type is registered under several names.
    by_cpp_.emplace(cppType, id);
    // "Script.Network.SocketClient" counts "Script" and "Script.Network", not the full name.
    for (size_t dot = fullName.find('.'); dot != std::string::npos; dot = fullName.find('.', dot + 1))
        prefixes_[fullName.substr(0, dot)]++;
    return id;
}

TypeId TypeRegistry::Find(const std::string& fullName) const {
    auto it = by_name_.find(fullName);
    return it == by_name_.end() ? kNoType : it->second;
}

TypeId TypeRegistry::FindCpp(std::type_index t) const {
    auto it = by_cpp_.find(t);
    return it == by_cpp_.end() ? kNoType : it->second;
}

bool TypeRegistry::IsNamespace(const std::string& prefix) const { return prefixes_.count(prefix) != 0; }

// Depth first in declared order, adjusting the pointer at each link; the first path that reaches
// the target wins.
void* TypeRegistry::Upcast(TypeId from, TypeId to, void* p) const {
    if (from == to) return p;
    if (from == kNoType || from >= types_.size()) return nullptr;
    for (const auto& link : types_[from].bases)
        if (void* q = Upcast(link.base, to, link.upcast(p))) return q;
    return nullptr;
}

bool TypeRegistry::IsA(TypeId from, TypeId to) const {
    if (from == to) return true;
    if (from == kNoType || from >= types_.size()) return false;
    for (const auto& link : types_[from].bases)
        if (IsA(link.base, to)) return true;
    return false;
}

}  // namespace lua
