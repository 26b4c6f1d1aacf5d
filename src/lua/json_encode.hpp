#pragma once
// Lua values to JSON for the "rapidjson" module: one walker over tables that
// feeds any RapidJSON handler (the text writers, or a Document being built).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <lua.hpp>
#include <rapidjson/document.h>

#include "lua/boundary.hpp"
#include "lua/json_decode.hpp"

namespace lua::json {

// max_depth when the options name none (docs/limits.md).
constexpr int kDefaultEncodeDepth = 128;

struct EncodeOptions {
    bool pretty = false;  // 4-space indentation, one element per line
    bool sortKeys = false;
    bool emptyTableAsArray = false;
    int maxDepth = kDefaultEncodeDepth;
};

// A value JSON cannot hold (a function, NaN, a table key of the wrong type):
// the module's functions return nil (or false) and this message.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the options table at idx (none or nil: the defaults); anything else
// raises "bad argument #idx to ... (table expected, got number)".
EncodeOptions ReadOptions(lua_State* L, int idx);

// The Lua value at idx as JSON text. Throws EncodeError, or ScriptError
// (raised) for nesting deeper than max_depth.
std::string EncodeText(lua_State* L, int idx, const EncodeOptions& options);
// A DOM value as JSON text, with the text options (pretty, sort_keys).
std::string WriteText(const rapidjson::Value& value, const EncodeOptions& options);

// A whole-valued float inside the 64-bit integer range is written as that
// integer (1990.0 -> 1990): readers that want typed integers refuse 1990.0.
inline bool WholeInt64(double d, int64_t& out) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::floor(d)) return false;
    out = static_cast<int64_t>(d);
    return true;
}

// "object", "array" (from the __jsontype of the metatable) or null.
const char* MarkerOf(lua_State* L, int idx);

template <class Handler>
class LuaEncoder {
public:
    LuaEncoder(lua_State* L, Handler& out, const EncodeOptions& options) : L_(L), out_(out), opt_(options) {}

    void Value(int idx, int depth) {
        switch (lua_type(L_, idx)) {
            case LUA_TNIL: out_.Null(); return;
            case LUA_TBOOLEAN: out_.Bool(lua_toboolean(L_, idx) != 0); return;
            case LUA_TNUMBER: Number(idx); return;
            case LUA_TSTRING: {
                size_t n = 0;
                const char* s = lua_tolstring(L_, idx, &n);
                out_.String(s, Size(n), true);
                return;
            }
            case LUA_TTABLE: Table(idx, depth); return;
            case LUA_TLIGHTUSERDATA:
                if (lua_touserdata(L_, idx) == NullMarker()) {
                    out_.Null();
                    return;
                }
                [[fallthrough]];
            default:
                throw EncodeError(std::string("cannot encode a ") + luaL_typename(L_, idx) + " value");
        }
    }

private:
    static rapidjson::SizeType Size(size_t n) {
        if (n > 0xFFFFFFFFu) throw EncodeError("a string longer than 4 GiB");
        return static_cast<rapidjson::SizeType>(n);
    }

    void Number(int idx) {
        if (lua_isinteger(L_, idx)) {
            out_.Int64(lua_tointeger(L_, idx));
            return;
        }
        const double d = lua_tonumber(L_, idx);
        if (!std::isfinite(d)) throw EncodeError("cannot encode NaN or infinity");
        int64_t whole = 0;
        if (WholeInt64(d, whole))
            out_.Int64(whole);
        else
            out_.Double(d);
    }

    void Table(int idx, int depth) {
        if (depth >= opt_.maxDepth)
            throw ScriptError("nested deeper than max_depth " + std::to_string(opt_.maxDepth) +
                              " (a table that contains itself?)");
        // Each level keeps a key and a value on the stack; C functions are
        // promised only LUA_MINSTACK slots.
        if (!lua_checkstack(L_, 4)) throw EncodeError("out of Lua stack");
        const char* kind = MarkerOf(L_, idx);
        const lua_Unsigned n = lua_rawlen(L_, idx);
        bool array;
        if (kind)
            array = kind[0] == 'a';
        else if (n > 0)
            array = IsSequence(idx, n);
        else
            array = opt_.emptyTableAsArray && IsEmpty(idx);
        if (array) {
            out_.StartArray();
            for (lua_Unsigned i = 1; i <= n; ++i) {
                lua_rawgeti(L_, idx, static_cast<lua_Integer>(i));
                Value(lua_gettop(L_), depth + 1);
                lua_pop(L_, 1);
            }
            out_.EndArray(static_cast<rapidjson::SizeType>(n));
            return;
        }
        out_.StartObject();
        rapidjson::SizeType count = 0;
        if (opt_.sortKeys) {
            count = SortedMembers(idx, depth);
        } else {
            lua_pushnil(L_);
            while (lua_next(L_, idx)) {
                Key(-2);
                Value(lua_gettop(L_), depth + 1);
                lua_pop(L_, 1);
                ++count;
            }
        }
        out_.EndObject(count);
    }

    rapidjson::SizeType SortedMembers(int idx, int depth) {
        // The keys wait in a Lua table (the stack could not hold millions);
        // their texts are sorted here.
        lua_newtable(L_);
        const int keys = lua_gettop(L_);
        std::vector<std::pair<std::string, lua_Integer>> order;
        lua_pushnil(L_);
        while (lua_next(L_, idx)) {
            lua_pop(L_, 1);
            order.emplace_back(KeyText(-1), static_cast<lua_Integer>(order.size() + 1));
            lua_pushvalue(L_, -1);
            lua_rawseti(L_, keys, order.back().second);
        }
        std::sort(order.begin(), order.end());
        for (const auto& [text, slot] : order) {
            out_.Key(text.data(), Size(text.size()), true);
            lua_rawgeti(L_, keys, slot);
            lua_rawget(L_, idx);
            Value(lua_gettop(L_), depth + 1);
            lua_pop(L_, 1);
        }
        lua_pop(L_, 1);
        return static_cast<rapidjson::SizeType>(order.size());
    }

    void Key(int idx) {
        if (lua_type(L_, idx) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L_, idx, &n);
            out_.Key(s, Size(n), true);
            return;
        }
        const std::string text = KeyText(idx);
        out_.Key(text.data(), Size(text.size()), true);
    }

    // A key as text; numbers as Lua writes them, whole floats as integers.
    std::string KeyText(int idx) {
        if (lua_type(L_, idx) == LUA_TSTRING) {
            size_t n = 0;
            const char* s = lua_tolstring(L_, idx, &n);
            return std::string(s, n);
        }
        if (lua_type(L_, idx) != LUA_TNUMBER)
            throw EncodeError(std::string("cannot use a ") + luaL_typename(L_, idx) + " as an object key");
        char buf[32];
        int64_t whole = 0;
        if (lua_isinteger(L_, idx)) {
            whole = lua_tointeger(L_, idx);
        } else if (!WholeInt64(lua_tonumber(L_, idx), whole)) {
            const int len = std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L_, idx));
            return std::string(buf, static_cast<size_t>(len));
        }
        const auto r = std::to_chars(buf, buf + sizeof buf, whole);
        return std::string(buf, r.ptr);
    }

    // Keys 1..n and nothing else.
    bool IsSequence(int idx, lua_Unsigned n) {
        lua_Unsigned count = 0;
        lua_pushnil(L_);
        while (lua_next(L_, idx)) {
            lua_pop(L_, 1);
            int isInt = 0;
            const lua_Integer k = lua_tointegerx(L_, -1, &isInt);
            if (!isInt || lua_type(L_, -1) != LUA_TNUMBER || k < 1 || static_cast<lua_Unsigned>(k) > n) {
                lua_pop(L_, 1);
                return false;
            }
            ++count;
        }
        return count == n;
    }

    bool IsEmpty(int idx) {
        lua_pushnil(L_);
        if (!lua_next(L_, idx)) return true;
        lua_pop(L_, 2);
        return false;
    }

    lua_State* L_;
    Handler& out_;
    const EncodeOptions& opt_;
};

}  // namespace lua::json
