/*
 * Maps type names to a factory and an optional reader: a caller creates a component by name, then
 * passes it to Read with its serialised fields. Unknown names give null from Create and are
 * ignored by Read.
 */
#include "engine/component_registry.hpp"

#include "engine/transform.hpp"

namespace engine {

ComponentRegistry& ComponentRegistry::Instance() {
    static ComponentRegistry registry;
    return registry;
}

void ComponentRegistry::Register(const std::string& typeName, Factory factory, Reader reader) {
    // Registering a name again replaces both its factory and its reader.
    types_[typeName] = Entry{std::move(factory), std::move(reader)};
}

std::shared_ptr<Component> ComponentRegistry::Create(const std::string& typeName) const {
    auto it = types_.find(typeName);
    return it == types_.end() ? nullptr : it->second.factory();
}

void ComponentRegistry::Read(const std::string& typeName, Component& c, const SerializedFields& fields) const {
    auto it = types_.find(typeName);
    if (it != types_.end() && it->second.reader) it->second.reader(c, fields);
}

void RegisterEngineComponents() {
    ComponentRegistry::Instance().Register<Transform>("Transform", [](Transform& t, const SerializedFields& f) {
        t.SetLocalPosition(f.Vec3("localPosition"));
        // Set only when the field is present; otherwise the transform keeps the rotation it
        // already has.
        if (f.Has("localEulerAngles")) t.SetLocalEulerAngles(f.Vec3("localEulerAngles"));
        t.SetLocalScale(f.Vec3("localScale", Vector3::one()));
    });
}

}  // namespace engine
