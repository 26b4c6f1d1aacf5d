#include "lua/json_decode.hpp"

#include <cstring>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace lua::json {

namespace {

char g_null_marker;
constexpr const char* kTypeField = "__jsontype";

// Builds Lua values from SAX events. The tables under construction stay on
// the Lua stack; `open_` says for each whether it is an array and how many
// elements it holds so far.
class LuaBuilder {
public:
    explicit LuaBuilder(lua_State* L) : L_(L) {
        PushMarker(L, "object");
        objectMeta_ = lua_gettop(L);
        PushMarker(L, "array");
        arrayMeta_ = lua_gettop(L);
    }

    bool Null() {
        lua_pushlightuserdata(L_, &g_null_marker);
        return Store();
    }
    bool Bool(bool b) {
        lua_pushboolean(L_, b);
        return Store();
    }
    bool Int(int i) { return Integer(i); }
    bool Uint(unsigned u) { return Integer(u); }
    bool Int64(int64_t i) { return Integer(i); }
    bool Uint64(uint64_t u) {
        // Above the largest Lua integer: the nearest float, as Lua reads it.
        if (u > static_cast<uint64_t>(INT64_MAX)) {
            lua_pushnumber(L_, static_cast<lua_Number>(u));
            return Store();
        }
        return Integer(static_cast<lua_Integer>(u));
    }
    bool Double(double d) {
        lua_pushnumber(L_, d);
        return Store();
    }
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }  // not asked for
    bool String(const char* s, rapidjson::SizeType n, bool) {
        if (HasLoneSurrogate(s, n)) return Fail("A lone surrogate (\\uDC00-\\uDFFF) in a string.");
        lua_pushlstring(L_, s, n);
        return Store();
    }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        if (HasLoneSurrogate(s, n)) return Fail("A lone surrogate (\\uDC00-\\uDFFF) in a string.");
        lua_pushlstring(L_, s, n);
        return true;
    }
    bool StartObject() { return Open(false); }
    bool EndObject(rapidjson::SizeType) { return Close(objectMeta_); }
    bool StartArray() { return Open(true); }
    bool EndArray(rapidjson::SizeType) { return Close(arrayMeta_); }

    // Leaves only the value on top of where the builder started.
    void Finish() {
        lua_replace(L_, objectMeta_);
        lua_settop(L_, objectMeta_);
    }
    const std::string& Error() const { return error_; }
    bool Failed() const { return !error_.empty(); }

private:
    struct Level {
        bool array;
        lua_Integer count;
    };

    bool Integer(lua_Integer i) {
        lua_pushinteger(L_, i);
        return Store();
    }
    // The value on top goes into the table being built (the root stays).
    bool Store() {
        if (open_.empty()) return true;
        Level& top = open_.back();
        if (top.array)
            lua_rawseti(L_, -2, ++top.count);
        else
            lua_rawset(L_, -3);
        return true;
    }
    bool Open(bool array) {
        if (open_.size() >= static_cast<size_t>(kMaxDecodeDepth))
            return Fail("Nested deeper than " + std::to_string(kMaxDecodeDepth) + " levels.");
        // A table and, inside an object, a key wait on the stack per level.
        if (!lua_checkstack(L_, 4)) return Fail("Out of Lua stack.");
        lua_createtable(L_, 0, 0);
        open_.push_back({array, 0});
        return true;
    }
    bool Close(int meta) {
        lua_pushvalue(L_, meta);
        lua_setmetatable(L_, -2);
        open_.pop_back();
        return Store();
    }
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }

    lua_State* L_;
    int objectMeta_ = 0, arrayMeta_ = 0;
    std::vector<Level> open_;
    std::string error_;
};

}  // namespace

void* NullMarker() { return &g_null_marker; }

void PushMarker(lua_State* L, const char* kind) {
    const std::string key = std::string("ferlow.json.") + kind;
    if (luaL_newmetatable(L, key.c_str())) {
        lua_pushstring(L, kind);
        lua_setfield(L, -2, kTypeField);
    }
}

bool HasLoneSurrogate(const char* s, size_t n) {
    const char* end = s + n;
    for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\xED', static_cast<size_t>(end - p))));) {
        if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) return true;
        ++p;
    }
    return false;
}

size_t CheckFraming(const char* text, size_t size, std::string& error) {
    if (const void* nul = std::memchr(text, '\0', size)) {
        error = "A NUL byte in the text. at offset " + std::to_string(static_cast<const char*>(nul) - text);
        return std::string::npos;
    }
    // A complete UTF-8 byte-order mark is skipped; a partial one is an error
    // (it is no JSON value either).
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) return 3;
    return 0;
}

bool Decode(lua_State* L, const char* text, size_t size, std::string& error) {
    const size_t start = CheckFraming(text, size, error);
    if (start == std::string::npos) return false;
    const int base = lua_gettop(L);
    LuaBuilder builder(L);
    rapidjson::Reader reader;
    rapidjson::StringStream in(text + start);
    rapidjson::ParseResult ok = reader.Parse<kParseFlags>(in, builder);
    if (!ok) {
        const size_t offset = start + reader.GetErrorOffset();
        error = builder.Failed() ? builder.Error() : rapidjson::GetParseError_En(ok.Code());
        error += " at offset " + std::to_string(offset);
        lua_settop(L, base);
        return false;
    }
    builder.Finish();
    return true;
}

bool PushValue(lua_State* L, const rapidjson::Value& value, std::string& error) {
    const int base = lua_gettop(L);
    LuaBuilder builder(L);
    if (!value.Accept(builder)) {
        error = builder.Error();
        lua_settop(L, base);
        return false;
    }
    builder.Finish();
    return true;
}

}  // namespace lua::json
