#pragma once
// Sending a string to a named method of a named scene object. The object is
// the first active one of that name in the loaded scenes (scene order, then
// depth first); every component on it with a handler registered under the
// method name receives the string. Delivery is always on the main thread.
#include <functional>
#include <string>
#include <typeindex>

namespace engine {

class Component;

class SceneMessenger {
public:
    // Registers `handler` for components of type T (and types derived from
    // it) under `method`. Registering the same type and method again replaces
    // the handler. Register on the main thread.
    template <class T>
    static void RegisterHandler(const std::string& method, std::function<void(T&, const std::string&)> handler) {
        Register(typeid(T), method, [handler = std::move(handler)](Component& c, const std::string& message) {
            auto* t = dynamic_cast<T*>(&c);
            if (t) handler(*t, message);
            return t != nullptr;
        });
    }
    template <class T>
    static void UnregisterHandler(const std::string& method) {
        Unregister(typeid(T), method);
    }

    // From any thread. On the main thread the message is delivered before the
    // call returns; from another thread it is posted and delivered in a later
    // frame, in the order sent. Failures (no such object, no receiver, an
    // exception from a handler) are logged, never thrown. Returns false when
    // the message was dropped because the main-thread queue has shut down.
    static bool Send(const std::string& objectName, const std::string& method, const std::string& message);

    // Main thread only: delivers now and returns how many components received
    // the message. Throws NotFoundException when no such object or no
    // receiver exists; a handler's exception passes through.
    static int Deliver(const std::string& objectName, const std::string& method, const std::string& message);

private:
    using Call = std::function<bool(Component&, const std::string&)>;
    static void Register(std::type_index type, const std::string& method, Call call);
    static void Unregister(std::type_index type, const std::string& method);
};

}  // namespace engine
