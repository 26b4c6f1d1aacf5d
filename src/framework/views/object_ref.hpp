#pragma once
// A shared reference to an object of any type: what a view's data context and
// a parameter bundle's object values hold. Native view models, engine objects,
// lists and the Lua layer's table references all fit without a common base.
// As<T>() finds the object as its own type, or through a base class when the
// object is a view-model contract or an engine object.
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/object.hpp"
#include "framework/views/observable_object.hpp"

namespace framework {

class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    template <class T>
    ObjectRef(std::shared_ptr<T> object) {
        if (!object) return;
        using Plain = std::remove_cv_t<T>;
        object_ = std::const_pointer_cast<Plain>(object);
        type_ = &typeid(Plain);
        if constexpr (std::is_polymorphic_v<Plain>) {
            // The dynamic type, so a view model passed by its contract still
            // compares and casts as itself.
            type_ = &typeid(*object);
            object_ = std::shared_ptr<void>(object_, dynamic_cast<void*>(const_cast<Plain*>(object.get())));
            if constexpr (std::is_convertible_v<Plain*, IObservableObject*>)
                observable_ = std::static_pointer_cast<IObservableObject>(std::const_pointer_cast<Plain>(object));
            if constexpr (std::is_convertible_v<Plain*, engine::Object*>)
                engine_object_ = std::static_pointer_cast<engine::Object>(std::const_pointer_cast<Plain>(object));
        }
    }

    explicit operator bool() const { return object_ != nullptr; }
    // The address of the object (for identity tests), null when none.
    const void* Address() const { return address(); }
    // The stored object's type; typeid(void) when none.
    std::type_index Type() const { return type_ ? std::type_index(*type_) : std::type_index(typeid(void)); }
    // The object's view-model contract, when it has one.
    const std::shared_ptr<IObservableObject>& Observable() const { return observable_; }

    template <class T>
    std::shared_ptr<T> As() const {
        if (!object_) return nullptr;
        if constexpr (std::is_polymorphic_v<T>) {
            if (observable_)
                if (auto p = std::dynamic_pointer_cast<T>(observable_)) return p;
            if (engine_object_)
                if (auto p = std::dynamic_pointer_cast<T>(engine_object_)) return p;
        }
        if (*type_ == typeid(T)) return std::static_pointer_cast<T>(object_);
        return nullptr;
    }
    template <class T>
    bool Is() const { return As<T>() != nullptr; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.address() == b.address(); }
    friend bool operator!=(const ObjectRef& a, const ObjectRef& b) { return !(a == b); }

private:
    // Polymorphic objects are kept by their most derived address, so an
    // object stored once through a base and once through its class is equal.
    const void* address() const { return object_.get(); }
    std::shared_ptr<void> object_;
    const std::type_info* type_ = nullptr;
    std::shared_ptr<IObservableObject> observable_;
    std::shared_ptr<engine::Object> engine_object_;
};

}  // namespace framework
