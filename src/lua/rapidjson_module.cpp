#include "lua/rapidjson_module.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/exceptions.hpp"
#include "lua/boundary.hpp"
#include "lua/stack.hpp"

namespace lua {

namespace {

// rapidjson.null: one light userdata, equal to itself.
char g_null_marker;
constexpr const char* kTypeField = "__jsontype";
constexpr int kMaxDepth = 512;
const MemberInfo kDecodeInfo{"rapidjson.decode"};
const MemberInfo kEncodeInfo{"rapidjson.encode"};
const MemberInfo kLoadInfo{"rapidjson.load"};
const MemberInfo kDumpInfo{"rapidjson.dump"};
const MemberInfo kMarkerInfo{"rapidjson.object"};

// The shared metatables marking a table as a JSON object or array.
void PushMarker(lua_State* L, const char* kind) {
    std::string key = std::string("ferlow.json.") + kind;
    if (luaL_newmetatable(L, key.c_str())) {
        lua_pushstring(L, kind);
        lua_setfield(L, -2, kTypeField);
    }
}

// "object", "array" or null for an unmarked table.
const char* MarkerOf(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, -1, kTypeField);
    const char* kind = nullptr;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::string k = lua_tostring(L, -1);
        kind = k == "object" ? "object" : (k == "array" ? "array" : nullptr);
    }
    lua_pop(L, 2);
    return kind;
}

// ---------- decode ----------

void PushJson(lua_State* L, const rapidjson::Value& v, int depth) {
    if (depth > kMaxDepth) throw ScriptError("rapidjson.decode: nested too deep");
    if (!lua_checkstack(L, 4)) throw ScriptError("rapidjson.decode: out of Lua stack");
    switch (v.GetType()) {
        case rapidjson::kNullType: lua_pushlightuserdata(L, &g_null_marker); break;
        case rapidjson::kFalseType: lua_pushboolean(L, 0); break;
        case rapidjson::kTrueType: lua_pushboolean(L, 1); break;
        case rapidjson::kStringType: lua_pushlstring(L, v.GetString(), v.GetStringLength()); break;
        case rapidjson::kNumberType:
            if (v.IsInt64())
                lua_pushinteger(L, v.GetInt64());
            else
                lua_pushnumber(L, v.GetDouble());
            break;
        case rapidjson::kArrayType: {
            lua_createtable(L, static_cast<int>(v.Size()), 0);
            lua_Integer i = 1;
            for (const auto& e : v.GetArray()) {
                PushJson(L, e, depth + 1);
                lua_rawseti(L, -2, i++);
            }
            PushMarker(L, "array");
            lua_setmetatable(L, -2);
            break;
        }
        case rapidjson::kObjectType: {
            lua_createtable(L, 0, static_cast<int>(v.MemberCount()));
            for (const auto& m : v.GetObject()) {
                lua_pushlstring(L, m.name.GetString(), m.name.GetStringLength());
                PushJson(L, m.value, depth + 1);
                lua_rawset(L, -3);
            }
            PushMarker(L, "object");
            lua_setmetatable(L, -2);
            break;
        }
    }
}

void Decode(lua_State* L, const char* text, size_t size, const std::string& what) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text, size);
    if (doc.HasParseError()) {
        throw ScriptError(what + ": " + rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                          std::to_string(doc.GetErrorOffset()));
    }
    PushJson(L, doc, 0);
}

// ---------- encode ----------

struct EncodeOptions {
    bool pretty = false;
    bool sortKeys = false;
};

template <class W>
void WriteValue(lua_State* L, int idx, W& w, const EncodeOptions& opt, int depth);

std::string KeyText(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) return std::to_string(lua_tointeger(L, idx));
            {
                std::ostringstream out;
                out.precision(17);
                out << lua_tonumber(L, idx);
                return out.str();
            }
        default:
            throw ScriptError(std::string("rapidjson.encode: cannot use a ") + luaL_typename(L, idx) + " as a key");
    }
}

// Whether the table is a sequence 1..n (n > 0) and nothing else.
bool IsSequence(lua_State* L, int idx) {
    lua_Unsigned n = lua_rawlen(L, idx);
    if (n == 0) return false;
    lua_Unsigned count = 0;
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        lua_pop(L, 1);
        if (!lua_isinteger(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_Integer k = lua_tointeger(L, -1);
        if (k < 1 || static_cast<lua_Unsigned>(k) > n) {
            lua_pop(L, 1);
            return false;
        }
        ++count;
    }
    return count == n;
}

template <class W>
void WriteTable(lua_State* L, int idx, W& w, const EncodeOptions& opt, int depth) {
    const char* kind = MarkerOf(L, idx);
    bool array = kind ? std::string(kind) == "array" : IsSequence(L, idx);
    if (array) {
        w.StartArray();
        lua_Unsigned n = lua_rawlen(L, idx);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            WriteValue(L, lua_gettop(L), w, opt, depth + 1);
            lua_pop(L, 1);
        }
        w.EndArray();
        return;
    }
    // Keys are collected first: lua_next must not see converted keys, and
    // sort_keys needs them all.
    std::vector<std::pair<std::string, int>> keys;  // text, stack slot of the value
    const int base = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, idx)) {
        if (!lua_checkstack(L, 3)) throw ScriptError("rapidjson.encode: table too large");
        keys.emplace_back(KeyText(L, -2), lua_gettop(L));
        lua_pushvalue(L, -2);  // keep the value, go on from a copy of the key
    }
    if (opt.sortKeys)
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    w.StartObject();
    for (const auto& [text, slot] : keys) {
        w.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        WriteValue(L, slot, w, opt, depth + 1);
    }
    w.EndObject();
    lua_settop(L, base);
}

template <class W>
void WriteValue(lua_State* L, int idx, W& w, const EncodeOptions& opt, int depth) {
    if (depth > kMaxDepth) throw ScriptError("rapidjson.encode: nested too deep (a table that contains itself?)");
    // Every level keeps values on the Lua stack (array elements, object
    // keys): room is made per level, as a C function is promised only
    // LUA_MINSTACK slots.
    if (!lua_checkstack(L, 4)) throw ScriptError("rapidjson.encode: out of Lua stack");
    switch (lua_type(L, idx)) {
        case LUA_TNIL: w.Null(); break;
        case LUA_TBOOLEAN: w.Bool(lua_toboolean(L, idx) != 0); break;
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) {
                w.Int64(lua_tointeger(L, idx));
            } else {
                double d = lua_tonumber(L, idx);
                if (!std::isfinite(d)) throw ScriptError("rapidjson.encode: cannot encode NaN or infinity");
                w.Double(d);
            }
            break;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            w.String(s, static_cast<rapidjson::SizeType>(n));
            break;
        }
        case LUA_TLIGHTUSERDATA:
            if (lua_touserdata(L, idx) == &g_null_marker) {
                w.Null();
                break;
            }
            [[fallthrough]];
        default:
            if (lua_type(L, idx) == LUA_TTABLE) {
                WriteTable(L, idx, w, opt, depth);
                break;
            }
            throw ScriptError(std::string("rapidjson.encode: cannot encode a ") + luaL_typename(L, idx) + " value");
    }
}

EncodeOptions ReadOptions(lua_State* L, int idx) {
    EncodeOptions opt;
    if (lua_type(L, idx) != LUA_TTABLE) return opt;
    lua_getfield(L, idx, "pretty");
    opt.pretty = lua_toboolean(L, -1) != 0;
    lua_getfield(L, idx, "sort_keys");
    opt.sortKeys = lua_toboolean(L, -1) != 0;
    lua_pop(L, 2);
    return opt;
}

std::string Encode(lua_State* L, int idx, const EncodeOptions& opt) {
    rapidjson::StringBuffer buffer;
    if (opt.pretty) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buffer);
        w.SetIndent(' ', 2);
        WriteValue(L, idx, w, opt, 0);
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
        WriteValue(L, idx, w, opt, 0);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

int LDecode(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        if (lua_type(L, 1) != LUA_TSTRING) throw ArgError(1, ExpectedGot(L, 1, "string"));
        size_t n = 0;
        const char* s = lua_tolstring(L, 1, &n);
        Decode(L, s, n, "rapidjson.decode");
        return 1;
    });
}

int LEncode(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        std::string out = Encode(L, 1, ReadOptions(L, 2));
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int LLoad(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        std::string path = Stack<std::string>::Get(L, 1);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw engine::FileNotFoundException("Could not find file '" + path + "'.");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Decode(L, text.data(), text.size(), "rapidjson.load: " + path);
        return 1;
    });
}

int LDump(lua_State* L) {
    return Boundary(L, [](lua_State* L) -> int {
        std::string path = Stack<std::string>::Get(L, 2);
        std::string out = Encode(L, 1, ReadOptions(L, 3));
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file) throw engine::IOException("Could not write file '" + path + "'.");
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) throw engine::IOException("Could not write file '" + path + "'.");
        return 0;
    });
}

// object([t]) / array([t]): marks t (or a new table) and returns it.
int LMark(lua_State* L) {
    const char* kind = lua_tostring(L, lua_upvalueindex(2));
    if (lua_type(L, 1) != LUA_TTABLE) {
        lua_settop(L, 0);
        lua_newtable(L);
    }
    lua_settop(L, 1);
    PushMarker(L, kind);
    lua_setmetatable(L, 1);
    return 1;
}

// isobject(t) / isarray(t).
int LIsMarked(lua_State* L) {
    const char* kind = lua_tostring(L, lua_upvalueindex(2));
    const char* marker = lua_type(L, 1) == LUA_TTABLE ? MarkerOf(L, 1) : nullptr;
    lua_pushboolean(L, marker && std::string(marker) == kind);
    return 1;
}

void SetFn(lua_State* L, const char* name, lua_CFunction fn, const MemberInfo* info) {
    lua_pushlightuserdata(L, const_cast<MemberInfo*>(info));
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
}

void SetMarkFn(lua_State* L, const char* name, lua_CFunction fn, const char* kind) {
    lua_pushlightuserdata(L, const_cast<MemberInfo*>(&kMarkerInfo));
    lua_pushstring(L, kind);
    lua_pushcclosure(L, fn, 2);
    lua_setfield(L, -2, name);
}

}  // namespace

int LuaOpenRapidJson(lua_State* L) {
    lua_newtable(L);
    SetFn(L, "decode", &LDecode, &kDecodeInfo);
    SetFn(L, "encode", &LEncode, &kEncodeInfo);
    SetFn(L, "load", &LLoad, &kLoadInfo);
    SetFn(L, "dump", &LDump, &kDumpInfo);
    SetMarkFn(L, "object", &LMark, "object");
    SetMarkFn(L, "array", &LMark, "array");
    SetMarkFn(L, "isobject", &LIsMarked, "object");
    SetMarkFn(L, "isarray", &LIsMarked, "array");
    lua_pushlightuserdata(L, &g_null_marker);
    lua_setfield(L, -2, "null");
    lua_pushstring(L, "ferlow-rapidjson 1.0");
    lua_setfield(L, -2, "_VERSION");
    return 1;
}

void OpenRapidJson(lua_State* L) {
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, &LuaOpenRapidJson);
    lua_setfield(L, -2, "rapidjson");
    lua_pop(L, 1);
}

}  // namespace lua
