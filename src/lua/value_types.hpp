#pragma once
// Value types that cross by copy as tagged data blocks: the vectors, colour,
// quaternion, rays and bounds of the engine, and the eleven tweening
// enumerations (one cached Lua value per enumeration value, so pushing a
// value twice gives the identical Lua value).
//
// Get accepts a block of the type, or a table read field by field without
// metamethods (missing fields 0), or nil (the zero value). A block of
// another type raises "invalid userdata for <full name>"; any other Lua
// value fails with a cast error.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include <lua.hpp>

#include "engine/math.hpp"
#include "engine/tween_enums.hpp"
#include "lua/type_registry.hpp"
#include "lua/userdata.hpp"

namespace lua {

template <class T>
struct ValueTraits {
    static constexpr bool kIsValue = false;
    static constexpr bool kIsEnum = false;
};

#define FERLOW_LUA_VALUE(Type, Name)                 \
    template <>                                      \
    struct ValueTraits<Type> {                       \
        static constexpr bool kIsValue = true;       \
        static constexpr bool kIsEnum = false;       \
        static constexpr const char* kName = Name;   \
    };
#define FERLOW_LUA_ENUM(Type, Name)                  \
    template <>                                      \
    struct ValueTraits<Type> {                       \
        static constexpr bool kIsValue = true;       \
        static constexpr bool kIsEnum = true;        \
        static constexpr const char* kName = Name;   \
    };

FERLOW_LUA_VALUE(engine::Vector2, "Engine.Vector2")
FERLOW_LUA_VALUE(engine::Vector3, "Engine.Vector3")
FERLOW_LUA_VALUE(engine::Vector4, "Engine.Vector4")
FERLOW_LUA_VALUE(engine::Color, "Engine.Color")
FERLOW_LUA_VALUE(engine::Quaternion, "Engine.Quaternion")
FERLOW_LUA_VALUE(engine::Ray, "Engine.Ray")
FERLOW_LUA_VALUE(engine::Bounds, "Engine.Bounds")
FERLOW_LUA_VALUE(engine::Ray2D, "Engine.Ray2D")
FERLOW_LUA_ENUM(engine::tweening::AutoPlay, "Tweening.AutoPlay")
FERLOW_LUA_ENUM(engine::tweening::AxisConstraint, "Tweening.AxisConstraint")
FERLOW_LUA_ENUM(engine::tweening::Ease, "Tweening.Ease")
FERLOW_LUA_ENUM(engine::tweening::LogBehaviour, "Tweening.LogBehaviour")
FERLOW_LUA_ENUM(engine::tweening::LoopType, "Tweening.LoopType")
FERLOW_LUA_ENUM(engine::tweening::PathMode, "Tweening.PathMode")
FERLOW_LUA_ENUM(engine::tweening::PathType, "Tweening.PathType")
FERLOW_LUA_ENUM(engine::tweening::RotateMode, "Tweening.RotateMode")
FERLOW_LUA_ENUM(engine::tweening::ScrambleMode, "Tweening.ScrambleMode")
FERLOW_LUA_ENUM(engine::tweening::TweenType, "Tweening.TweenType")
FERLOW_LUA_ENUM(engine::tweening::UpdateType, "Tweening.UpdateType")

#undef FERLOW_LUA_VALUE
#undef FERLOW_LUA_ENUM

// Sets up the types this layer owns (the 19 value types, native arrays and
// native errors) in the registry; called once, by the registry.
void RegisterBuiltinValueTypes(TypeRegistry& registry);

// Block primitives, by type id.
// A new block of `size` bytes with the type's metatable; returns its data.
void* PushBlock(lua_State* L, TypeId id, size_t size);
// The data of the block at idx when it is one of ours of type `id`; null when
// idx is not our userdata; throws "invalid userdata for <name>" when it is a
// block (or object) of another type.
void* BlockData(lua_State* L, int idx, TypeId id, int report = 0);
// Reads a table into `out` by the type's field list (rawget, missing 0).
void ReadTable(lua_State* L, int idx, TypeId id, void* out);
// The value at idx (block, table or nil) into `out`; throws as described above.
void GetValue(lua_State* L, int idx, TypeId id, void* out, size_t size);
// Writes a value back into the block at idx ("update").
void UpdateBlock(lua_State* L, int idx, TypeId id, const void* value, size_t size);
void PushEnumValue(lua_State* L, TypeId id, int32_t value);
int32_t GetEnumValue(lua_State* L, int idx, TypeId id);
[[noreturn]] void ThrowCast(lua_State* L, int idx, TypeId id, int report = 0);

template <class T>
struct Marshal {
    static_assert(std::is_trivially_copyable_v<T>);
    static TypeId Id() { return TypeSlot<T>::id; }

    static void Push(lua_State* L, const T& v) {
        if constexpr (ValueTraits<T>::kIsEnum)
            PushEnumValue(L, Id(), static_cast<int32_t>(v));
        else
            std::memcpy(PushBlock(L, Id(), sizeof(T)), &v, sizeof(T));
    }
    static T Get(lua_State* L, int idx) {
        if constexpr (ValueTraits<T>::kIsEnum) {
            return static_cast<T>(GetEnumValue(L, idx, Id()));
        } else {
            T out{};
            GetValue(L, idx, Id(), &out, sizeof(T));
            return out;
        }
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TUSERDATA) {
            const UdHeader* h = ToHeader(L, idx);
            return h && h->typeId == Id();
        }
        if constexpr (ValueTraits<T>::kIsEnum)
            return t == LUA_TNUMBER;
        else
            return t == LUA_TTABLE;
    }
    static void Update(lua_State* L, int idx, const T& v) {
        if constexpr (ValueTraits<T>::kIsEnum)
            (void)L, (void)idx, (void)v;  // enumeration values are immutable
        else
            UpdateBlock(L, idx, Id(), &v, sizeof(T));
    }
};

}  // namespace lua
