#pragma once
// JSON text to Lua values for the "rapidjson" module: a SAX handler that
// builds the tables straight on the Lua stack (no DOM in between). Objects
// and arrays get the shared marker metatables, so empty ones round-trip;
// JSON null is the module's null marker.
#include <cstddef>
#include <string>

#include <lua.hpp>
#include <rapidjson/document.h>

namespace lua::json {

// The deepest nesting decode accepts (docs/limits.md).
constexpr int kMaxDecodeDepth = 1000;

// The light userdata that stands for JSON null.
void* NullMarker();
// Pushes the shared metatable {__jsontype = kind} ("object" or "array").
void PushMarker(lua_State* L, const char* kind);

// Parses the whole of text[0, size) and pushes its value. On bad JSON pushes
// nothing and returns false with `error` set ("<reason> at offset <n>").
// text[size] must be readable and NUL (Lua strings and std::string are).
bool Decode(lua_State* L, const char* text, size_t size, std::string& error);

// Pushes a DOM value as Lua values; false (nothing pushed) when it nests
// deeper than the decode limit.
bool PushValue(lua_State* L, const rapidjson::Value& value, std::string& error);

// Checks a whole text the way Decode does before parsing: no NUL byte, a
// byte-order mark complete or absent. Returns the offset to start at, or
// sets `error` and returns npos.
size_t CheckFraming(const char* text, size_t size, std::string& error);

// The parse flags of every JSON text the module reads.
constexpr unsigned kParseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;

// A UTF-8 string holds a lone surrogate (three bytes ED A0..BF xx), which
// only a \uDC00-\uDFFF escape without its high half can produce.
bool HasLoneSurrogate(const char* s, size_t n);

}  // namespace lua::json
