/*
 * Property reads go to the object's own IPropertySource when it is found as one, and otherwise to
 * a single process-wide reader, whose nullopt becomes none.
 */
#include "framework/views/property_source.hpp"

namespace framework {

namespace {

PropertyReader& Reader() {
    // Built on first use, so a reader can be installed even during static initialisation.
    static PropertyReader reader;
    return reader;
}

}  // namespace

void SetPropertyReader(PropertyReader reader) { Reader() = std::move(reader); }

PropertyValue ReadProperty(const ObjectRef& object, const std::string& name) {
    if (!object) return {};
    if (auto source = object.As<IPropertySource>()) return source->GetProperty(name);
    if (Reader())
        if (auto value = Reader()(object, name)) return *value;
    return {};
}

}  // namespace framework
