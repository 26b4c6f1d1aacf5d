#pragma once
// A native array (std::vector) reached from Lua by element, 0-based:
// `arr[i]` reads a copy of element i, `arr[i] = v` stores into it,
// `arr.Length` / `#arr` is the size. Arrays of the 19 value types go through
// the fast path (TryArrayGet / TryArraySet: block copies, no objects); other
// element types through the converter. An index outside the array raises.
#include <memory>
#include <typeinfo>
#include <vector>

#include "lua/stack.hpp"

namespace lua {

struct ArrayOps {
    const std::type_info* element;
    TypeId valueType;  // the element's value-type id when it is one
    size_t elementSize;
    size_t (*size)(void* vec);
    void* (*data)(void* vec);
    void (*push)(lua_State*, void* vec, size_t i);
    void (*set)(lua_State*, void* vec, size_t i, int valueIdx);
    void (*copyTo)(void* vec, void* out);  // into a std::vector of the element type
};

// The fast path: handles arrays of the 19 value types, returns false else.
bool TryArrayGet(const ArrayOps& ops, lua_State* L, void* vec, size_t index);
bool TryArraySet(const ArrayOps& ops, lua_State* L, void* vec, size_t index, int valueIdx);

class NativeArray {
public:
    template <class T>
    static std::shared_ptr<NativeArray> Of(std::shared_ptr<std::vector<T>> vec) {
        std::vector<T>* raw = vec.get();
        return Of<T>(std::move(vec), raw);
    }
    // A vector inside an object: `owner` keeps it alive.
    template <class T>
    static std::shared_ptr<NativeArray> Of(std::shared_ptr<void> owner, std::vector<T>* vec) {
        auto a = std::make_shared<NativeArray>();
        a->owner_ = std::move(owner);
        a->vec_ = vec;
        a->ops_ = &OpsFor<T>();
        return a;
    }

    size_t Length() const { return ops_->size(vec_); }
    const ArrayOps& Ops() const { return *ops_; }
    void* Vector() const { return vec_; }

private:
    template <class T>
    static const ArrayOps& OpsFor() {
        static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element storage");
        static const ArrayOps ops{
            &typeid(T),
            ValueTypeIdOf<T>(),
            sizeof(T),
            [](void* v) { return static_cast<std::vector<T>*>(v)->size(); },
            [](void* v) -> void* { return static_cast<std::vector<T>*>(v)->data(); },
            [](lua_State* L, void* v, size_t i) { Stack<T>::Push(L, (*static_cast<std::vector<T>*>(v))[i]); },
            [](lua_State* L, void* v, size_t i, int idx) { (*static_cast<std::vector<T>*>(v))[i] = Stack<T>::Get(L, idx); },
            [](void* v, void* out) { *static_cast<std::vector<T>*>(out) = *static_cast<std::vector<T>*>(v); },
        };
        return ops;
    }
    template <class T>
    static TypeId ValueTypeIdOf() {
        if constexpr (ValueTraits<T>::kIsValue)
            return TypeSlot<T>::id;
        else
            return kNoType;
    }

    std::shared_ptr<void> owner_;
    void* vec_ = nullptr;
    const ArrayOps* ops_ = nullptr;
};

}  // namespace lua
