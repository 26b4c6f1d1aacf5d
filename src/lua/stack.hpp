#pragma once
// The converter: Stack<T>::Push(L, value), Stack<T>::Get(L, idx) and
// Stack<T>::Is(L, idx) for every type a published function takes or returns.
//
// Get is lenient, as single-form methods need: a missing or mistyped number
// is 0, a missing string is empty (a table or boolean for one raises), nil
// becomes the type's none. Where no
// sensible value exists (an object of the wrong class, a value block of
// another type) it throws ArgError, which the boundary turns into a Lua error
// naming the member and the argument. Is() is what overload matching asks.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

#include "engine/object.hpp"
#include "lua/boundary.hpp"
#include "lua/lua_ref.hpp"
#include "lua/table_bridge.hpp"
#include "lua/type_registry.hpp"
#include "lua/userdata.hpp"
#include "lua/value_types.hpp"

namespace lua {

template <class T, class Enable = void>
struct Stack;

// "Engine.Vector3 expected, got number".
std::string ExpectedGot(lua_State* L, int idx, const std::string& expected);
inline bool IsNone(lua_State* L, int idx) { return lua_type(L, idx) <= LUA_TNIL; }

// ---------- scalars ----------

template <>
struct Stack<bool> {
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static T Get(lua_State* L, int idx) {
        int isnum = 0;
        lua_Integer i = lua_tointegerx(L, idx, &isnum);
        if (isnum) return static_cast<T>(i);
        lua_Number n = lua_tonumberx(L, idx, &isnum);
        if (!isnum || std::isnan(n)) return 0;
        // Out-of-range floats would be undefined to convert: saturate.
        constexpr double lo = -9223372036854775808.0, hi = 9223372036854775807.0;
        if (n <= lo) return static_cast<T>(std::numeric_limits<lua_Integer>::min());
        if (n >= hi) return static_cast<T>(std::numeric_limits<lua_Integer>::max());
        return static_cast<T>(static_cast<lua_Integer>(n));
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T Get(lua_State* L, int idx) {
        int isnum = 0;
        lua_Number n = lua_tonumberx(L, idx, &isnum);
        return isnum ? static_cast<T>(n) : T(0);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

// Enumerations other than the cached tweening ones cross as integers.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T> && !ValueTraits<T>::kIsValue>> {
    using U = std::underlying_type_t<T>;
    static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(static_cast<U>(v))); }
    static T Get(lua_State* L, int idx) { return static_cast<T>(Stack<U>::Get(L, idx)); }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
};

template <>
struct Stack<std::string> {
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) {
            if (t <= LUA_TNIL) return {};
            throw ArgError(idx, ExpectedGot(L, idx, "string"));
        }
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string(s, n);
    }
    static bool Is(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNIL;
    }
};

template <>
struct Stack<std::string_view> {
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    // Valid while the argument stays on the stack (the length of a call).
    static std::string_view Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) {
            if (t <= LUA_TNIL) return {};
            throw ArgError(idx, ExpectedGot(L, idx, "string"));
        }
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return std::string_view(s, n);
    }
    static bool Is(lua_State* L, int idx) { return Stack<std::string>::Is(L, idx); }
};

template <>
struct Stack<const char*> {
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

template <>
struct Stack<std::nullptr_t> {
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

// ---------- Lua references ----------

template <>
struct Stack<LuaRef> {
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static LuaRef Get(lua_State* L, int idx) { return IsNone(L, idx) ? LuaRef() : LuaRef(L, idx); }
    static bool Is(lua_State*, int) { return true; }
};

template <>
struct Stack<LuaTable> {
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
    static LuaTable Get(lua_State* L, int idx) {
        if (IsNone(L, idx)) return {};
        if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(idx, ExpectedGot(L, idx, "table"));
        return LuaTable(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE || IsNone(L, idx); }
};

template <>
struct Stack<LuaFunction> {
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
    static LuaFunction Get(lua_State* L, int idx) {
        if (IsNone(L, idx)) return {};
        if (lua_type(L, idx) != LUA_TFUNCTION) throw ArgError(idx, ExpectedGot(L, idx, "function"));
        return LuaFunction(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TFUNCTION || IsNone(L, idx); }
};

// Every argument from its position to the last, for variadic forms.
struct Rest {
    std::vector<LuaRef> values;
};
template <>
struct Stack<Rest> {
    static Rest Get(lua_State* L, int idx) {
        Rest r;
        for (int i = idx, top = lua_gettop(L); i <= top; ++i) r.values.emplace_back(L, i);
        return r;
    }
};

// ---------- value types (blocks) ----------

template <class T>
struct Stack<T, std::enable_if_t<ValueTraits<T>::kIsValue>> {
    static void Push(lua_State* L, const T& v) { Marshal<T>::Push(L, v); }
    static T Get(lua_State* L, int idx) { return Marshal<T>::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return Marshal<T>::Is(L, idx); }
};

// ---------- containers ----------

template <class T>
struct Stack<std::optional<T>> {
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (IsNone(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    static bool Is(lua_State* L, int idx) { return IsNone(L, idx) || Stack<T>::Is(L, idx); }
};

// Arrays from native code that exposes them by element (see native_array.hpp).
bool TryReadNativeArray(lua_State* L, int idx, const std::type_info& element, void* outVector);

template <class T, class A>
struct Stack<std::vector<T, A>> {
    static void Push(lua_State* L, const std::vector<T, A>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<T, bool>)
                Stack<bool>::Push(L, static_cast<bool>(v[i]));
            else
                Stack<T>::Push(L, v[i]);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
        }
    }
    static std::vector<T, A> Get(lua_State* L, int idx) {
        std::vector<T, A> out;
        if (IsNone(L, idx)) return out;
        if (lua_type(L, idx) == LUA_TUSERDATA) {
            if constexpr (!std::is_same_v<T, bool>)
                if (TryReadNativeArray(L, idx, typeid(T), &out)) return out;
            throw ArgError(idx, ExpectedGot(L, idx, "table"));
        }
        if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(idx, ExpectedGot(L, idx, "table"));
        idx = lua_absindex(L, idx);
        lua_Unsigned n = lua_rawlen(L, idx);
        out.reserve(n);
        for (lua_Unsigned i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, static_cast<lua_Integer>(i));
            out.push_back(Stack<T>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE || IsNone(L, idx); }
};

template <class M>
struct MapStack {
    using V = typename M::mapped_type;
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            Stack<std::string>::Push(L, k);
            Stack<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static M Get(lua_State* L, int idx) {
        M out;
        if (IsNone(L, idx)) return out;
        if (lua_type(L, idx) != LUA_TTABLE) throw ArgError(idx, ExpectedGot(L, idx, "table"));
        idx = lua_absindex(L, idx);
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            // Only string keys: converting a number key in place would
            // confuse lua_next.
            if (lua_type(L, -2) == LUA_TSTRING) out[Stack<std::string>::Get(L, -2)] = Stack<V>::Get(L, -1);
            lua_pop(L, 1);
        }
        return out;
    }
    static bool Is(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TTABLE || IsNone(L, idx); }
};
template <class V>
struct Stack<std::map<std::string, V>> : MapStack<std::map<std::string, V>> {};
template <class V>
struct Stack<std::unordered_map<std::string, V>> : MapStack<std::unordered_map<std::string, V>> {};

// ---------- native objects ----------

// Internal helpers (object_push.cpp).
struct PushRequest {
    TypeId id;
    void* ptr;  // typed as `id`
    void* key;  // the object's address, for the identity cache
    std::shared_ptr<void> strong;
    std::weak_ptr<void> weak;
    const engine::Object* engineObject;
};
void PushObject(lua_State* L, PushRequest&& request);
// The object at idx as `want` (upcast when needed), null for nil; throws
// ArgError for anything else or for a destroyed engine object.
void* CheckObjectSlow(lua_State* L, int idx, TypeId want, bool allowNil);
// The owner of the object at idx (after a successful check).
std::shared_ptr<void> OwnerOf(lua_State* L, int idx);
[[noreturn]] void ThrowUnpublished(const std::type_info& t);
// True for nil, none, and an object userdata whose native object is gone:
// what Object.IsNull answers, without the destroyed-object error.
bool IsNullObject(lua_State* L, int idx);

// A parameter that takes any value and records only whether it is a null
// object, so a test for destruction never fails on a destroyed argument.
struct ObjectNullness {
    bool isNull;
};
// Interface bridges: a creator per interface type (interface_bridge.hpp).
std::shared_ptr<void> MakeBridge(const std::type_info& iface, lua_State* L, int idx);
bool HasBridge(const std::type_info& iface);
// Pushes the table behind a bridge object; false when `p` is not one.
bool PushBridgeTable(lua_State* L, const void* bridgeBase);

template <class T>
const TableBridge* AsBridge(const T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const TableBridge*>(p);
    else
        return nullptr;
}

template <class T>
struct ObjectStack {
    static constexpr bool kObjectTag = true;

    static TypeId Id() { return TypeSlot<std::remove_cv_t<T>>::id; }

    // Registered class and pointer for an object of static type T.
    static PushRequest Describe(T* p) {
        PushRequest r{};
        r.key = const_cast<void*>(static_cast<const void*>(p));
        if constexpr (std::is_polymorphic_v<T>) {
            r.key = const_cast<void*>(dynamic_cast<const void*>(p));
            TypeId dyn = TypeRegistry::Instance().FindCpp(typeid(*p));
            if (dyn != kNoType) {
                r.id = dyn;
                r.ptr = r.key;  // the most-derived object is the dynamic class
            }
        }
        if (r.id == kNoType) {
            r.id = Id();
            r.ptr = const_cast<void*>(static_cast<const void*>(p));
        }
        if (r.id == kNoType) ThrowUnpublished(typeid(T));
        if constexpr (std::is_base_of_v<engine::Object, T>) r.engineObject = p;
        return r;
    }

    // Engine objects are held weakly (the engine owns them); other objects
    // pushed from native code share ownership with it.
    static void PushShared(lua_State* L, const std::shared_ptr<T>& p, bool owned = false) {
        if (!p) return lua_pushnil(L);
        if constexpr (std::is_base_of_v<engine::Object, T>)
            if (!p->IsReachable()) return lua_pushnil(L);
        if (const TableBridge* b = AsBridge(p.get()))
            if (PushBridgeTable(L, b)) return;
        PushRequest r = Describe(p.get());
        auto erased = std::const_pointer_cast<void>(std::static_pointer_cast<const void>(p));
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            r.weak = erased;
            if (owned) r.strong = std::move(erased);
        } else {
            r.strong = std::move(erased);
        }
        PushObject(L, std::move(r));
    }
    static void PushRaw(lua_State* L, T* p) {
        if (!p) return lua_pushnil(L);
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            if (!p->IsReachable()) return lua_pushnil(L);
            auto owner = p->weak_from_this().lock();
            if (!owner) ThrowUnpublished(typeid(T));  // not managed by a shared_ptr
            PushRequest r = Describe(p);
            r.weak = std::shared_ptr<void>(owner, const_cast<void*>(static_cast<const void*>(p)));
            PushObject(L, std::move(r));
        } else {
            static_assert(std::is_base_of_v<engine::Object, T>,
                          "raw pointers cross only for engine objects; pass a std::shared_ptr");
        }
    }

    static T* Get(lua_State* L, int idx) {
        auto* h = ToHeader(L, idx);
        if (h && h->typeId == Id()) {
            auto* box = reinterpret_cast<ObjectBox*>(h);
            if (!box->checked) return static_cast<T*>(box->ptr);
        }
        return static_cast<T*>(CheckObjectSlow(L, idx, Id(), true));
    }
    static std::shared_ptr<T> GetShared(lua_State* L, int idx) {
        T* p = Get(L, idx);
        if (!p) return nullptr;
        return std::shared_ptr<T>(OwnerOf(L, idx), p);
    }
    static bool Is(lua_State* L, int idx) {
        if (IsNone(L, idx)) return true;
        auto* h = ToHeader(L, idx);
        if (!h) return false;
        return TypeRegistry::Instance().IsA(h->typeId, Id());
    }
};

// The primary template: a registered class used by value, copied in and out.
// Every other kind of type has a specialisation above or below.
template <class T, class Enable>
struct Stack : ObjectStack<T> {
    static void Push(lua_State* L, const T& v) {
        if constexpr (std::is_copy_constructible_v<T>)
            ObjectStack<T>::PushShared(L, std::make_shared<T>(v), true);
        else
            static_assert(std::is_copy_constructible_v<T>, "pass non-copyable objects by pointer");
    }
    static T Get(lua_State* L, int idx) {
        T* p = ObjectStack<T>::Get(L, idx);
        if constexpr (std::is_default_constructible_v<T>) {
            if (!p) return T{};
        } else {
            if (!p) throw ArgError(idx, ExpectedGot(L, idx, TypeRegistry::Instance().Get(ObjectStack<T>::Id()).fullName));
        }
        return *p;
    }
};

template <class T>
constexpr bool IsObjectClass = requires { Stack<T>::kObjectTag; };

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
    using O = ObjectStack<std::remove_cv_t<T>>;
    static void Push(lua_State* L, T* p) { O::PushRaw(L, const_cast<std::remove_cv_t<T>*>(p)); }
    static T* Get(lua_State* L, int idx) { return O::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return O::Is(L, idx); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    using U = std::remove_cv_t<T>;
    using O = ObjectStack<U>;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        O::PushShared(L, std::const_pointer_cast<U>(p));
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        if constexpr (std::is_polymorphic_v<U>) {
            if (lua_type(L, idx) == LUA_TTABLE && HasBridge(typeid(U)))
                return std::static_pointer_cast<U>(MakeBridge(typeid(U), L, idx));
        }
        return O::GetShared(L, idx);
    }
    static bool Is(lua_State* L, int idx) {
        if constexpr (std::is_polymorphic_v<U>)
            if (lua_type(L, idx) == LUA_TTABLE && HasBridge(typeid(U))) return true;
        return O::Is(L, idx);
    }
};

template <class T>
struct Stack<std::weak_ptr<T>> {
    static void Push(lua_State* L, const std::weak_ptr<T>& p) { Stack<std::shared_ptr<T>>::Push(L, p.lock()); }
    static std::weak_ptr<T> Get(lua_State* L, int idx) { return Stack<std::shared_ptr<T>>::Get(L, idx); }
    static bool Is(lua_State* L, int idx) { return Stack<std::shared_ptr<T>>::Is(L, idx); }
};

// A native error handed to Lua (asynchronous results' Exception).
struct ExceptionObject {
    std::exception_ptr error;
    std::string TypeName() const;
    std::string Message() const;
    std::string ToString() const;
};
template <>
struct Stack<std::exception_ptr> {
    static void Push(lua_State* L, const std::exception_ptr& e) {
        if (!e) return lua_pushnil(L);
        Stack<ExceptionObject>::Push(L, ExceptionObject{e});
    }
    static std::exception_ptr Get(lua_State* L, int idx) {
        if (auto* o = Stack<ExceptionObject*>::Get(L, idx)) return o->error;
        return nullptr;
    }
    static bool Is(lua_State* L, int idx) { return Stack<ExceptionObject*>::Is(L, idx); }
};

// ---------- push and get helpers ----------

template <class T>
void Push(lua_State* L, const T& value) {
    Stack<std::decay_t<T>>::Push(L, value);
}
template <class T>
T Get(lua_State* L, int idx) {
    return Stack<std::remove_cvref_t<T>>::Get(L, idx);
}

template <>
struct Stack<ObjectNullness> {
    static ObjectNullness Get(lua_State* L, int idx) { return {IsNullObject(L, idx)}; }
    static bool Is(lua_State*, int) { return true; }
};

}  // namespace lua

#include "lua/async_result_stack.hpp"
#include "lua/callback.hpp"
#include "lua/lua_ref_impl.hpp"
