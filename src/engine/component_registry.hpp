#pragma once
// Component types by name: how scenes and templates make a component and read
// its serialised fields. A new component kind is one Register call.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/serialized_fields.hpp"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;
    using Reader = std::function<void(Component&, const SerializedFields&)>;

    static ComponentRegistry& Instance();

    void Register(const std::string& typeName, Factory factory, Reader reader = {});
    template <class T>
    void Register(const std::string& typeName, std::function<void(T&, const SerializedFields&)> reader = {}) {
        Register(
            typeName, [] { return std::static_pointer_cast<Component>(MakeComponent<T>()); },
            reader ? Reader([reader](Component& c, const SerializedFields& f) { reader(static_cast<T&>(c), f); })
                   : Reader{});
    }
    bool Has(const std::string& typeName) const { return types_.count(typeName) != 0; }
    std::shared_ptr<Component> Create(const std::string& typeName) const;
    void Read(const std::string& typeName, Component& c, const SerializedFields& fields) const;

private:
    struct Entry {
        Factory factory;
        Reader reader;
    };
    std::map<std::string, Entry> types_;
};

// The engine's own component kinds (Transform, and whatever later layers
// register through their own Register*Components functions).
void RegisterEngineComponents();

}  // namespace engine
