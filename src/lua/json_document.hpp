#pragma once
// The "rapidjson" module's classes: Document (a JSON value kept native, read
// and changed by JSON Pointer), SchemaDocument and SchemaValidator (RapidJSON's
// JSON Schema validation).
#include <lua.hpp>

namespace lua::json {

// Adds Document, SchemaDocument and SchemaValidator to the module table on top.
void AddDocumentClasses(lua_State* L);

}  // namespace lua::json
