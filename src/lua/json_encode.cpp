/*
 * Writes JSON text from two kinds of source: live Lua values through LuaEncoder, and DOM values
 * through WriteDom. Both share WithWriter, which picks the compact or indented writer and owns the
 * buffer. ReadOptions turns a script's options table into the settings they follow, and MarkerOf
 * reads the metatable mark that tells an object from an array.
 */
#include "lua/json_encode.hpp"

#include <cstring>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "lua/stack.hpp"

namespace lua::json {

namespace {

using Buffer = rapidjson::StringBuffer;

// Writes a DOM value; with sort_keys each object's members go in key order.
template <class W>
void WriteDom(const rapidjson::Value& v, W& w, bool sortKeys) {
    if (v.IsArray()) {
        w.StartArray();
        for (const auto& e : v.GetArray()) WriteDom(e, w, sortKeys);
        w.EndArray(v.Size());
    } else if (v.IsObject()) {
        // Sorting pointers leaves the document's own member order untouched.
        std::vector<const rapidjson::Value::Member*> members;
        members.reserve(v.MemberCount());
        for (const auto& m : v.GetObject()) members.push_back(&m);
        if (sortKeys) {
            // Keys compare by bytes, so "10" comes before "9" and "Z" before "a". The stable sort
            // keeps duplicate keys in document order.
            std::stable_sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
                return std::string_view(a->name.GetString(), a->name.GetStringLength()) <
                       std::string_view(b->name.GetString(), b->name.GetStringLength());
            });
        }
        w.StartObject();
        for (const auto* m : members) {
            w.Key(m->name.GetString(), m->name.GetStringLength(), false);
            WriteDom(m->value, w, sortKeys);
        }
        w.EndObject(v.MemberCount());
    } else {
        v.Accept(w);
    }
}

// The two writers share no virtual methods, so fill must be generic and receive the concrete type.
template <class Fill>
std::string WithWriter(const EncodeOptions& options, Fill&& fill) {
    Buffer buffer;
    if (options.pretty) {
        rapidjson::PrettyWriter<Buffer> w(buffer);
        w.SetIndent(' ', 4);
        fill(w);
    } else {
        rapidjson::Writer<Buffer> w(buffer);
        fill(w);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Follows Lua truth: a missing field is false, but 0 and an empty string are true.
bool BoolField(lua_State* L, int idx, const char* name) {
    lua_getfield(L, idx, name);
    const bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

}  // namespace

const char* MarkerOf(lua_State* L, int idx) {
    if (!lua_getmetatable(L, idx)) return nullptr;
    lua_pushstring(L, "__jsontype");
    lua_rawget(L, -2);
    const char* kind = nullptr;
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* k = lua_tostring(L, -1);
        // Returns a literal, not Lua's own pointer, which need not stay valid once the string is
        // popped.
        kind = std::strcmp(k, "object") == 0 ? "object" : (std::strcmp(k, "array") == 0 ? "array" : nullptr);
    }
    lua_pop(L, 2);
    return kind;
}

EncodeOptions ReadOptions(lua_State* L, int idx) {
    EncodeOptions opt;
    if (IsNone(L, idx)) return opt;
    if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(idx, ExpectedGot(L, idx, "table"));
    opt.pretty = BoolField(L, idx, "pretty");
    opt.sortKeys = BoolField(L, idx, "sort_keys");
    opt.emptyTableAsArray = BoolField(L, idx, "empty_table_as_array");
    lua_getfield(L, idx, "max_depth");
    if (!lua_isnil(L, -1)) {
        int isInt = 0;
        // Accepts 5.0 and "5" as well as 5; 5.5 and 0 are refused.
        const lua_Integer depth = lua_tointegerx(L, -1, &isInt);
        if (!isInt || depth < 1) {
            lua_pop(L, 1);
            throw ArgError(idx, "max_depth must be a positive integer");
        }
        // Clamped before the cast, so a huge value cannot overflow int: 5000000 becomes 1000000.
        opt.maxDepth = depth > 1000000 ? 1000000 : static_cast<int>(depth);
    }
    lua_pop(L, 1);
    return opt;
}

std::string EncodeText(lua_State* L, int idx, const EncodeOptions& options) {
    idx = lua_absindex(L, idx);
    const int top = lua_gettop(L);
    try {
        return WithWriter(options, [&](auto& w) {
            LuaEncoder<std::remove_reference_t<decltype(w)>> encoder(L, w, options);
            encoder.Value(idx, 0);
        });
    } catch (...) {
        // A failed encode may leave half-walked tables on the stack; they are dropped before the
        // error goes on.
        lua_settop(L, top);
        throw;
    }
}

// Only pretty and sortKeys matter here, as a DOM value already knows whether it is an array.
std::string WriteText(const rapidjson::Value& value, const EncodeOptions& options) {
    return WithWriter(options, [&](auto& w) { WriteDom(value, w, options.sortKeys); });
}

}  // namespace lua::json
