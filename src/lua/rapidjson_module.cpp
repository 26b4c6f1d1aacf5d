/*
 * Offers JSON to Lua scripts as a module that is built when a script first requires it.
 * OpenRapidJson only registers the loader, and LuaOpenRapidJson fills the module table with
 * functions, document classes and constants. Encoding, decoding and file functions run inside
 * Boundary and report bad data through PushFailure, while misuse travels as an exception to
 * Boundary. The marking functions and their tests share two handlers, told apart by the kind
 * stored as an upvalue.
 */
#include "lua/rapidjson_module.hpp"

#include <string>

#include <rapidjson/rapidjson.h>

#include "lua/boundary.hpp"
#include "lua/json_decode.hpp"
#include "lua/json_document.hpp"
#include "lua/json_encode.hpp"
#include "lua/json_io.hpp"
#include "lua/json_support.hpp"
#include "lua/stack.hpp"

namespace lua {

namespace {

using json::SetFunction;

// Errors name the function as Lua's own libraries do: "bad argument #2 to 'dump'".
const MemberInfo kDecodeInfo{"'decode'"};
const MemberInfo kEncodeInfo{"'encode'"};
const MemberInfo kLoadInfo{"'load'"};
const MemberInfo kDumpInfo{"'dump'"};
const MemberInfo kObjectInfo{"'object'"};
const MemberInfo kArrayInfo{"'array'"};
const MemberInfo kIsObjectInfo{"'isobject'"};
const MemberInfo kIsArrayInfo{"'isarray'"};

int LDecode(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        // The view points into the Lua string at index 1, which stays on the stack while Decode
        // reads it.
        const std::string_view text = json::TextArg(L, 1, true);
        std::string error;
        if (!json::Decode(L, text.data(), text.size(), error)) return json::PushFailure(L, false, error);
        return 1;
    });
}

// Encodes the value at 1: true with the text, or false with why not. Nesting
// deeper than max_depth raises (named after `fn`).
bool EncodeArg(lua_State* L, const json::EncodeOptions& options, const char* fn, std::string& out) {
    // The order of the handlers matters: ArgError passes through unchanged, while any other
    // ScriptError is rebuilt with a prefix, as in "rapidjson.dump: " before the message.
    try {
        out = json::EncodeText(L, 1, options);
        return true;
    } catch (const json::EncodeError& e) {
        out = e.what();
        return false;
    } catch (const ArgError&) {
        throw;
    } catch (const ScriptError& e) {
        throw ScriptError(std::string("rapidjson.") + fn + ": " + e.what());
    }
}

int LEncode(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        // Options are read before any encoding, so a bad one raises before work is done.
        const json::EncodeOptions options = json::ReadOptions(L, 2);
        std::string text;
        if (!EncodeArg(L, options, "encode", text)) return json::PushFailure(L, false, text);
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

int LLoad(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        const std::string path(json::TextArg(L, 1, true));
        std::string text, error;
        if (!json::ReadWholeFile(path, text, error)) return json::PushFailure(L, false, error);
        // Parse errors get the path in front, as in "a.json: " and the message; read errors are
        // passed on as ReadWholeFile worded them.
        if (!json::Decode(L, text.data(), text.size(), error)) return json::PushFailure(L, false, path + ": " + error);
        return 1;
    });
}

int LDump(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        const std::string path(json::TextArg(L, 2));
        const json::EncodeOptions options = json::ReadOptions(L, 3);
        std::string text, error;
        // Encoded first: a value that cannot be written leaves the file alone.
        if (!EncodeArg(L, options, "dump", text)) return json::PushFailure(L, true, text);
        if (!json::WriteWholeFile(path, text, error)) return json::PushFailure(L, true, error);
        lua_pushboolean(L, 1);
        return 1;
    });
}

// object([t]) / array([t]): marks t (or a new table) and returns it. A table
// with a metatable keeps it (an instance keeps its class's methods) and gets
// __jsontype set in it; one without gets a metatable of its own.
int LMark(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        // The kind is the last argument given to SetFunction, "object" or "array".
        const char* kind = lua_tostring(L, lua_upvalueindex(2));
        if (IsNone(L, 1))
            lua_newtable(L);
        else if (lua_type(L, 1) != LUA_TTABLE)
            throw ArgError(1, ExpectedGot(L, 1, "table"));
        else
            lua_pushvalue(L, 1);
        // lua_getmetatable pushes nothing when there is none, so the branch creates one, and both
        // paths reach the next step with the metatable on top and the table below it. The extra
        // copy is there because lua_setmetatable pops its argument.
        if (!lua_getmetatable(L, -1)) {
            lua_createtable(L, 0, 1);
            lua_pushvalue(L, -1);
            lua_setmetatable(L, -3);
        }
        lua_pushstring(L, "__jsontype");
        lua_pushstring(L, kind);
        // A raw write avoids any __newindex on the metatable's own metatable. Marking again
        // overwrites the kind, so object(t) followed by array(t) leaves "array", and tables that
        // share this metatable share the mark.
        lua_rawset(L, -3);
        lua_pop(L, 1);
        return 1;
    });
}

// isobject(t) / isarray(t).
int LIsMarked(lua_State* L) {
    const char* kind = lua_tostring(L, lua_upvalueindex(2));
    // Anything but a table has no marker and so answers false instead of raising.
    const char* marker = lua_type(L, 1) == LUA_TTABLE ? json::MarkerOf(L, 1) : nullptr;
    lua_pushboolean(L, marker && std::string(marker) == kind);
    return 1;
}

}  // namespace

int LuaOpenRapidJson(lua_State* L) {
    lua_newtable(L);
    SetFunction(L, "decode", &LDecode, &kDecodeInfo);
    SetFunction(L, "encode", &LEncode, &kEncodeInfo);
    SetFunction(L, "load", &LLoad, &kLoadInfo);
    SetFunction(L, "dump", &LDump, &kDumpInfo);
    SetFunction(L, "object", &LMark, &kObjectInfo, "object");
    SetFunction(L, "array", &LMark, &kArrayInfo, "array");
    SetFunction(L, "isobject", &LIsMarked, &kIsObjectInfo, "object");
    SetFunction(L, "isarray", &LIsMarked, &kIsArrayInfo, "array");
    json::AddDocumentClasses(L);
    // Light userdata compare by address, so scripts can test `v == rapidjson.null`, and unlike nil
    // the marker can be stored in a table.
    lua_pushlightuserdata(L, json::NullMarker());
    lua_setfield(L, -2, "null");
    lua_pushstring(L, "rapidjson");
    lua_setfield(L, -2, "_NAME");
    // The version comes from the RapidJSON headers this was compiled with.
    lua_pushstring(L, RAPIDJSON_VERSION_STRING);
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

void OpenRapidJson(lua_State* L) {
    // Creates the preload table if it does not exist yet, so this also works before the package
    // library is opened. `require` finds the loader there, runs it once and keeps the result in
    // package.loaded.
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, &LuaOpenRapidJson);
    lua_setfield(L, -2, "rapidjson");
    lua_pop(L, 1);
}

}  // namespace lua
