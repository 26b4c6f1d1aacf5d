/*
 * Delivers a named text message to the components of a scene object found by name. Handlers are
 * kept per method name and component type; Deliver finds the object, then offers the message to
 * each of its components. Send wraps Deliver for callers on any thread, posting to the main thread
 * queue when needed and turning failures into log entries.
 */
#include "engine/messaging/scene_messenger.hpp"

#include <map>
#include <memory>
#include <vector>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"

namespace engine {

namespace {

struct Entry {
    std::type_index type;
    // Returns whether it accepted the component, which lets Deliver try handlers of other types in
    // turn.
    std::function<bool(Component&, const std::string&)> call;
};

std::map<std::string, std::vector<Entry>>& Handlers() {
    // Created on first use, so registration works even during static initialization. No lock
    // guards the map, so changes belong on the thread that delivers.
    static std::map<std::string, std::vector<Entry>> handlers;
    return handlers;
}

GameObject* FindActive(GameObject* go, const std::string& name) {
    // An inactive or destroyed object hides its whole subtree. The search is depth first, and the
    // first match wins when names repeat.
    if (go->IsDestroyed() || !go->activeSelf()) return nullptr;
    if (go->Name() == name) return go;
    for (auto& child : go->transform()->Children())
        if (auto* found = FindActive(child.get(), name)) return found;
    return nullptr;
}

GameObject* FindActive(const std::string& name) {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    for (auto& scene : engine->Scenes()) {
        if (!scene->IsLoaded()) continue;
        for (auto& root : scene->Roots())
            if (auto* found = FindActive(root.get(), name)) return found;
    }
    return nullptr;
}

// The handler registered for the component's exact type, if any; handlers
// registered for its bases are the fallback.
const Entry* ExactHandler(const std::vector<Entry>& entries, Component& c) {
    for (auto& e : entries)
        if (e.type == std::type_index(typeid(c))) return &e;
    return nullptr;
}

}  // namespace

// Keeps one entry per method and type: registering again replaces the call but keeps its place in
// the fallback order.
void SceneMessenger::Register(std::type_index type, const std::string& method, Call call) {
    auto& entries = Handlers()[method];
    for (auto& e : entries) {
        if (e.type == type) {
            e.call = std::move(call);
            return;
        }
    }
    entries.push_back({type, std::move(call)});
}

void SceneMessenger::Unregister(std::type_index type, const std::string& method) {
    auto it = Handlers().find(method);
    if (it == Handlers().end()) return;
    std::erase_if(it->second, [&](const Entry& e) { return e.type == type; });
    if (it->second.empty()) Handlers().erase(it);
}

int SceneMessenger::Deliver(const std::string& objectName, const std::string& method, const std::string& message) {
    if (!MainThread::IsCurrent()) throw InvalidOperationException("SendMessage must be delivered on the main thread");
    GameObject* go = FindActive(objectName);
    if (!go) throw NotFoundException("SendMessage: object " + objectName + " not found");
    auto it = Handlers().find(method);
    // Copies: a handler may register handlers or change the object's components.
    std::vector<Entry> entries = it == Handlers().end() ? std::vector<Entry>{} : it->second;
    std::vector<std::shared_ptr<Component>> components = go->Components();
    int delivered = 0;
    for (auto& c : components) {
        // Checked inside the loop because an earlier handler may have destroyed this component;
        // the copied pointer only keeps its memory alive.
        if (c->IsDestroyed()) continue;
        const Entry* exact = ExactHandler(entries, *c);
        // An exact match counts as delivered whatever the call returns, and no fallback is tried.
        if (exact) {
            exact->call(*c, message);
            ++delivered;
            continue;
        }
        // Fallbacks run in registration order and stop at the first that accepts, so a component
        // counts at most once.
        for (auto& e : entries) {
            if (e.call(*c, message)) {
                ++delivered;
                break;
            }
        }
    }
    if (delivered == 0) throw NotFoundException("SendMessage: " + method + " has no receiver on " + objectName);
    return delivered;
}

// True means delivery was attempted or queued, not that a receiver was found; false means the
// queue was shut down.
bool SceneMessenger::Send(const std::string& objectName, const std::string& method, const std::string& message) {
    // Captures copies of the strings, since a posted action outlives the caller's references.
    auto deliver = [objectName, method, message] {
        try {
            Deliver(objectName, method, message);
        } catch (const NotFoundException& e) {
            Debug::LogWarning(e.what());
        } catch (const std::exception& e) {
            Debug::LogError("SendMessage " + objectName + "." + method + " failed: " + DescribeException(e));
        } catch (...) {
            Debug::LogError("SendMessage " + objectName + "." + method + " failed: unknown exception");
        }
    };
    if (MainThread::IsCurrent()) {
        deliver();
        return true;
    }
    return MainThreadQueue::Instance().Post(std::move(deliver));
}

}  // namespace engine
