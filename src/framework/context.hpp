#pragma once
// The application context and its service container: services by type.
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "engine/exceptions.hpp"

namespace framework {

class ServiceContainer {
public:
    // Fails when a service is already registered under T.
    template <class T>
    void Register(std::shared_ptr<T> service) {
        Register(std::type_index(typeid(T)), typeid(T).name(), std::static_pointer_cast<void>(std::move(service)));
    }
    template <class T>
    std::shared_ptr<T> Resolve() const {
        return std::static_pointer_cast<T>(Find(std::type_index(typeid(T))));
    }
    template <class T>
    bool Unregister() {
        return services_.erase(std::type_index(typeid(T))) != 0;
    }
    // Services also known by a name, for scripts ("ILuaLoader", "IUIViewLocator").
    void RegisterName(const std::string& name, std::shared_ptr<void> service, std::type_index type);
    std::shared_ptr<void> ResolveName(const std::string& name, std::type_index* type = nullptr) const;
    void Clear();

private:
    void Register(std::type_index type, const char* name, std::shared_ptr<void> service);
    std::shared_ptr<void> Find(std::type_index type) const;
    std::map<std::type_index, std::shared_ptr<void>> services_;
    std::map<std::string, std::pair<std::type_index, std::shared_ptr<void>>> named_;
};

class Context {
public:
    // One per process.
    static Context& GetApplicationContext();
    ServiceContainer& GetContainer() { return container_; }

private:
    ServiceContainer container_;
};

}  // namespace framework
