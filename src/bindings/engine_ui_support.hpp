#pragma once
// What the engine's UI binding files share: a component's event as scripts
// hold it (the component held weakly, so a listener whose closure keeps the
// event makes no cycle through native code) and checked enumeration numbers.
#include <functional>
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/exceptions.hpp"
#include "engine/math.hpp"
#include "engine/ui/ui_event.hpp"
#include "lua/class_builder.hpp"

namespace ferlow_bindings {

// ---------- UI events ----------

// A listener that came from Lua; RemoveListener finds it by its function.
template <class... A>
struct LuaListener {
    lua::LuaFunction fn;
    void operator()(A... args) const { fn.Call<void>(args...); }
};

// A component's event as scripts hold it. The component is held weakly, so a
// listener whose closure keeps the event makes no cycle through native code.
template <class... A>
struct EventRef {
    std::weak_ptr<engine::Component> owner;
    engine::UIEvent<A...>* event = nullptr;

    engine::UIEvent<A...>& Get() const {
        auto alive = engine::Alive(owner);
        if (!alive || !event) throw engine::InvalidOperationException("the event's component has been destroyed");
        return *event;
    }
    void AddListener(lua::LuaFunction fn) const {
        if (!fn) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'call')");
        Get().AddListener(LuaListener<A...>{std::move(fn)});
    }
    // Removes every listener added with this very function.
    void RemoveListener(lua::LuaFunction fn) const {
        Get().RemoveListenersIf([&fn](const std::function<void(A...)>& l) {
            const auto* mine = l.template target<LuaListener<A...>>();
            return mine && mine->fn.RawEquals(fn);
        });
    }
    void RemoveAllListeners() const { Get().RemoveAllListeners(); }
    void Invoke(A... args) const {
        auto keep = engine::Alive(owner);  // a listener may destroy the component
        Get().Invoke(args...);
    }
    int ListenerCount() const { return Get().ListenerCount(); }
};

using ClickEvent = EventRef<>;
using BoolEvent = EventRef<bool>;
using Vector2Event = EventRef<engine::Vector2>;
using FloatEvent = EventRef<float>;
using IntEvent = EventRef<int>;
using StringEvent = EventRef<std::string>;

template <class C, class... A>
std::shared_ptr<EventRef<A...>> RefTo(C& component, engine::UIEvent<A...>& event) {
    auto ref = std::make_shared<EventRef<A...>>();
    ref->owner = std::static_pointer_cast<engine::Component>(component.shared_from_this());
    ref->event = &event;
    return ref;
}

template <class E>
void PublishEvent(lua::ClassBuilder<E>& c) {
    c.template Method<&E::AddListener>("AddListener");
    c.template Method<&E::RemoveListener>("RemoveListener");
    c.template Method<&E::RemoveAllListeners>("RemoveAllListeners");
    c.template Method<&E::Invoke>("Invoke");
    c.template Property<&E::ListenerCount>("listenerCount");
}

// ---------- checked enumerations (scripts pass integers) ----------

template <class E>
E EnumArg(int v, int count, const char* what) {
    if (v < 0 || v >= count)
        throw engine::ArgumentOutOfRangeException(std::string(what) + " must be 0 to " + std::to_string(count - 1));
    return static_cast<E>(v);
}

}  // namespace ferlow_bindings
