// The block primitives behind Marshal<T>: push, get, update, field lists.
#include "lua/value_types.hpp"

#include <cstring>
#include <string>
#include <unordered_map>

#include "lua/boundary.hpp"
#include "lua/lua_env.hpp"
#include "lua/userdata.hpp"

namespace lua {

namespace {

// Float fields are copied directly; the vector kinds recurse through GetValueReporting.
enum class FieldKind : uint8_t { Float, Vec2, Vec3 };
struct FieldDesc {
    const char* name;
    uint16_t offset;
    FieldKind kind;
};
struct ValueDesc {
    std::vector<FieldDesc> fields;
};

// A function-local static exists from its first use, so descriptions can be added during static
// initialisation.
std::unordered_map<TypeId, ValueDesc>& Descs() {
    static std::unordered_map<TypeId, ValueDesc> descs;
    return descs;
}

const std::string& NameOf(TypeId id) { return TypeRegistry::Instance().Get(id).fullName; }

// Spells the API constant for UpdateBlock's message: a table gives "LUA_TTABLE", not "table".
const char* LuaTypeConstant(int t) {
    switch (t) {
        case LUA_TNONE: return "LUA_TNONE";
        case LUA_TNIL: return "LUA_TNIL";
        case LUA_TBOOLEAN: return "LUA_TBOOLEAN";
        case LUA_TLIGHTUSERDATA: return "LUA_TLIGHTUSERDATA";
        case LUA_TNUMBER: return "LUA_TNUMBER";
        case LUA_TSTRING: return "LUA_TSTRING";
        case LUA_TTABLE: return "LUA_TTABLE";
        case LUA_TFUNCTION: return "LUA_TFUNCTION";
        case LUA_TUSERDATA: return "LUA_TUSERDATA";
        case LUA_TTHREAD: return "LUA_TTHREAD";
    }
    return "LUA_TUNKNOWN";
}

// Meant for the nested kinds only, since anything but Vec2 maps to Vector3. The slot is read at
// call time, so the vector types must have their ids by then.
TypeId NestedId(FieldKind k) {
    return k == FieldKind::Vec2 ? TypeSlot<engine::Vector2>::id : TypeSlot<engine::Vector3>::id;
}
size_t NestedSize(FieldKind k) { return k == FieldKind::Vec2 ? sizeof(engine::Vector2) : sizeof(engine::Vector3); }

}  // namespace

// Keeps the name pointers without copying the text, so they must outlive the map, as string
// literals do. Describing an id again replaces its earlier list.
void DescribeValueFields(TypeId id, std::initializer_list<std::pair<const char*, size_t>> floats) {
    ValueDesc d;
    for (const auto& [name, offset] : floats) d.fields.push_back({name, static_cast<uint16_t>(offset), FieldKind::Float});
    Descs()[id] = std::move(d);
}

// Assumes a type made of two vectors back to back: if the vector takes 12 bytes, the fields sit at
// offsets 0 and 12.
void DescribeNestedFields(TypeId id, bool twoD, const char* first, const char* second) {
    ValueDesc d;
    FieldKind k = twoD ? FieldKind::Vec2 : FieldKind::Vec3;
    uint16_t size = static_cast<uint16_t>(NestedSize(k));
    d.fields.push_back({first, 0, k});
    d.fields.push_back({second, size, k});
    Descs()[id] = std::move(d);
}

// Leaves the new userdata on top of the stack with its data bytes unset; the caller must fill
// them. The returned pointer lasts only as long as Lua keeps the userdata.
void* PushBlock(lua_State* L, TypeId id, size_t size) {
    LuaEnv::ClassSlot& slot = LuaEnv::From(L).EnsureClass(id);
    // Sized from the data offset, not sizeof(ValueBlock): 12 bytes of data after the 8-byte header
    // take 20.
    void* mem = lua_newuserdatauv(L, kValueDataOffset + size, 0);
    auto* block = static_cast<ValueBlock*>(mem);
    block->header = UdHeader{kUserdataMagic, id};
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot.meta);
    lua_setmetatable(L, -2);
    return static_cast<unsigned char*>(mem) + kValueDataOffset;
}

void* BlockData(lua_State* L, int idx, TypeId id, int report) {
    UdHeader* h = ToHeader(L, idx);
    if (!h) return nullptr;
    // A mismatch throws here, while a foreign userdata gives null above, so the caller can choose
    // its own error.
    if (h->typeId != id) throw ArgError(report ? report : idx, "invalid userdata for " + NameOf(id));
    return reinterpret_cast<unsigned char*>(h) + kValueDataOffset;
}

// `idx` locates the value to describe and `report` the argument to blame; they differ for nested
// fields, whose values are stack temporaries.
void ThrowCast(lua_State* L, int idx, TypeId id, int report) {
    throw ArgError(report ? report : idx, "cannot convert a " + DescribeLuaValue(L, idx) + " to " + NameOf(id));
}

namespace {
// Declared ahead because the two call each other: a table can hold a vector that is itself a
// table.
void GetValueReporting(lua_State* L, int idx, TypeId id, void* out, size_t size, int report);
void ReadTableReporting(lua_State* L, int idx, TypeId id, void* out, int report);
}  // namespace

void ReadTable(lua_State* L, int idx, TypeId id, void* out) { ReadTableReporting(L, idx, id, out, idx); }

void GetValue(lua_State* L, int idx, TypeId id, void* out, size_t size) {
    GetValueReporting(L, idx, id, out, size, idx);
}

namespace {

// `report` is the argument named in errors (nested vectors report the
// argument that holds them).
void ReadTableReporting(lua_State* L, int idx, TypeId id, void* out, int report) {
    // The pushes below would shift what a negative index refers to.
    idx = lua_absindex(L, idx);
    auto it = Descs().find(id);
    if (it == Descs().end()) ThrowCast(L, idx, id);  // enumerations are no tables
    auto* bytes = static_cast<unsigned char*>(out);
    for (const FieldDesc& f : it->second.fields) {
        lua_pushstring(L, f.name);
        int t = lua_rawget(L, idx);
        // A nil field leaves its bytes in `out` untouched; they are zero when GetValueReporting
        // made the call, as it clears the buffer first.
        if (t != LUA_TNIL) {
            if (f.kind == FieldKind::Float) {
                int isnum = 0;
                // Numeric strings convert too, so "1.5" is accepted as 1.5.
                auto v = static_cast<float>(lua_tonumberx(L, -1, &isnum));
                if (!isnum) {
                    std::string got = luaL_typename(L, -1);
                    lua_pop(L, 1);
                    throw ArgError(report, std::string("field '") + f.name + "' of " + NameOf(id) +
                                            ": number expected, got " + got);
                }
                std::memcpy(bytes + f.offset, &v, sizeof v);
            } else {
                // Vectors inside rays and bounds may be tables or blocks too.
                GetValueReporting(L, lua_gettop(L), NestedId(f.kind), bytes + f.offset, NestedSize(f.kind), report);
            }
        }
        lua_pop(L, 1);
    }
}

void GetValueReporting(lua_State* L, int idx, TypeId id, void* out, size_t size, int report) {
    std::memset(out, 0, size);  // the zero value; missing fields keep 0
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return;
        case LUA_TTABLE: ReadTableReporting(L, idx, id, out, report); return;
        case LUA_TUSERDATA:
            // A userdata without our header falls through to the cast error; one with it either
            // matches the id or throws inside BlockData.
            if (ToHeader(L, idx)) {
                void* data = BlockData(L, idx, id, report);
                std::memcpy(out, data, size);
                return;
            }
            break;
        default: break;
    }
    ThrowCast(L, idx, id, report);
}

}  // namespace

// Overwrites the block in place, so every Lua reference to it sees the new value. Tables are
// refused, unlike in GetValue, and `size` must be the size the block was created with.
void UpdateBlock(lua_State* L, int idx, TypeId id, const void* value, size_t size) {
    int t = lua_type(L, idx);
    if (t != LUA_TUSERDATA) throw ScriptError(std::string("try to update a data with lua type:") + LuaTypeConstant(t));
    UdHeader* h = ToHeader(L, idx);
    if (!h || h->typeId != id) throw ScriptError("invalid userdata for " + NameOf(id));
    std::memcpy(reinterpret_cast<unsigned char*>(h) + kValueDataOffset, value, size);
}

// Pushes exactly one value. The first push of 3 finds nil in the cache table, builds a block and
// stores it under key 3; the next push returns that same userdata, so the two compare equal in
// Lua.
void PushEnumValue(lua_State* L, TypeId id, int32_t value) {
    LuaEnv::ClassSlot& slot = LuaEnv::From(L).EnsureClass(id);
    lua_rawgeti(L, LUA_REGISTRYINDEX, slot.cache);
    const int cache = lua_gettop(L);
    if (lua_rawgeti(L, cache, value) != LUA_TNIL) {
        lua_remove(L, cache);
        return;
    }
    lua_pop(L, 1);
    std::memcpy(PushBlock(L, id, sizeof(int32_t)), &value, sizeof value);
    // lua_rawseti pops this copy, leaving the original as the result once the cache table is
    // removed.
    lua_pushvalue(L, -1);
    lua_rawseti(L, cache, value);
    lua_remove(L, cache);
}

// Nil or an absent argument reads as 0. Strings are refused even when numeric, unlike in float
// fields.
int32_t GetEnumValue(lua_State* L, int idx, TypeId id) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return 0;
        case LUA_TNUMBER: {
            int isnum = 0;
            lua_Integer i = lua_tointegerx(L, idx, &isnum);
            // Reached by numbers with no exact integer form: 2.7 becomes 2 and -2.7 becomes -2.
            // NaN gives 0, tested before the cast because converting it to an integer is
            // undefined.
            if (!isnum) {
                lua_Number n = lua_tonumber(L, idx);
                i = (n != n || n < -2147483648.0 || n > 2147483647.0) ? 0 : static_cast<lua_Integer>(n);
            }
            return static_cast<int32_t>(i);
        }
        case LUA_TUSERDATA:
            // Null means a foreign userdata, which ends in the cast error below.
            if (void* data = BlockData(L, idx, id)) {
                int32_t v;
                std::memcpy(&v, data, sizeof v);
                return v;
            }
            break;
        default: break;
    }
    ThrowCast(L, idx, id);
}

}  // namespace lua
