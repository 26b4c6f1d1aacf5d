/*
 * Stores shared services in two independent maps, one keyed by type and one by name, and hands out
 * shared ownership on lookup. Registering or removing a service in one map leaves the other
 * unchanged.
 */
#include "framework/context.hpp"

namespace framework {

void ServiceContainer::Register(std::type_index type, const char* name, std::shared_ptr<void> service) {
    // Null is refused so that a null from Find can only mean that the type is not registered.
    if (!service) throw engine::ArgumentNullException("service");
    if (!services_.emplace(type, std::move(service)).second)
        throw engine::InvalidOperationException(std::string("A service of type '") + name +
                                                "' is already registered.");
}

std::shared_ptr<void> ServiceContainer::Find(std::type_index type) const {
    auto it = services_.find(type);
    return it == services_.end() ? nullptr : it->second;
}

void ServiceContainer::RegisterName(const std::string& name, std::shared_ptr<void> service, std::type_index type) {
    if (!named_.emplace(name, std::make_pair(type, std::move(service))).second)
        throw engine::InvalidOperationException("A service named '" + name + "' is already registered.");
}

std::shared_ptr<void> ServiceContainer::ResolveName(const std::string& name, std::type_index* type) const {
    auto it = named_.find(name);
    if (it == named_.end()) return nullptr;
    // `type` is written only on success; callers need it to cast the untyped pointer back
    // correctly.
    if (type) *type = it->second.first;
    return it->second.second;
}

void ServiceContainer::Clear() {
    services_.clear();
    named_.clear();
}

Context& Context::GetApplicationContext() {
    // Built on the first call, which C++ makes thread-safe.
    static Context context;
    return context;
}

}  // namespace framework
