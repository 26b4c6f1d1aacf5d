#pragma once
// Reading a view model's property by name, for bindings. Native view models
// list their own properties (IPropertySource); other objects are read by the
// reader a higher layer installs (the Lua layer reads a table's fields). A
// value is none, a boolean, an integer, a number or text.
#include <functional>
#include <optional>
#include <string>

#include "framework/composite_format.hpp"
#include "framework/views/object_ref.hpp"

namespace framework {

using PropertyValue = FormatArg;

class IPropertySource {
public:
    virtual ~IPropertySource() = default;
    // The property's value; none for a name it does not have.
    virtual PropertyValue GetProperty(const std::string& name) const = 0;
};

// Reads an object that is no IPropertySource; nullopt when it cannot.
using PropertyReader = std::function<std::optional<PropertyValue>(const ObjectRef& object, const std::string& name)>;
void SetPropertyReader(PropertyReader reader);

// The property of the object: through its IPropertySource, else the
// installed reader; none when neither can read it.
PropertyValue ReadProperty(const ObjectRef& object, const std::string& name);

}  // namespace framework
