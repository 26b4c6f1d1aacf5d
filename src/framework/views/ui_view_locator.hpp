#pragma once
// The view-locator contract: views and windows by name. A locator finds the
// template stored under the name, clones it and hands back the clone's
// component of the asked kind. Locators implement the four kind-erased
// operations; callers use the typed forms, which ask for the kind they name.
//
// Synchronous forms return null when the name is unknown or the clone has no
// component of the kind; asynchronous forms fail their result instead.
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "engine/game_object.hpp"
#include "framework/async_result.hpp"
#include "framework/views/window.hpp"

namespace framework {

class IWindowManager;

// Which component a load looks up on the clone: any of kind T (a class or a
// contract such as IWindow).
class ComponentKind {
public:
    template <class T>
    static ComponentKind Of() {
        return ComponentKind([](const engine::Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
    }
    bool Matches(const engine::Component& c) const { return matches_(c); }
    // The first live component of this kind on the object, or null.
    std::shared_ptr<engine::Component> FindOn(const engine::GameObject& go) const;

private:
    explicit ComponentKind(bool (*matches)(const engine::Component&)) : matches_(matches) {}
    bool (*matches_)(const engine::Component&);
};

using ComponentResultPtr = ProgressResultPtr<float, std::shared_ptr<engine::Component>>;

class IUIViewLocator {
public:
    virtual ~IUIViewLocator() = default;

    // Kind-erased operations. A window manager of null means the locator's
    // default (the global window manager); a window found by a window load
    // gets the manager set, and is neither created nor shown.
    virtual std::shared_ptr<engine::Component> LoadViewOfKind(const std::string& name, const ComponentKind& kind) = 0;
    virtual std::shared_ptr<engine::Component> LoadWindowOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                                const std::string& name, const ComponentKind& kind) = 0;
    virtual ComponentResultPtr LoadViewAsyncOfKind(const std::string& name, const ComponentKind& kind) = 0;
    virtual ComponentResultPtr LoadWindowAsyncOfKind(std::shared_ptr<IWindowManager> windowManager,
                                                     const std::string& name, const ComponentKind& kind) = 0;

    // Typed forms: any view; the window class; any window.
    template <class T = UIView>
    std::shared_ptr<T> LoadView(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadViewOfKind(name, ComponentKind::Of<T>()));
    }
    template <class T = Window>
    std::shared_ptr<T> LoadWindow(const std::string& name) {
        return LoadWindow<T>(nullptr, name);
    }
    template <class T = IWindow>
    std::shared_ptr<T> LoadWindow(std::shared_ptr<IWindowManager> windowManager, const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadWindowOfKind(std::move(windowManager), name, ComponentKind::Of<T>()));
    }
    template <class T = UIView>
    ProgressResultPtr<float, std::shared_ptr<T>> LoadViewAsync(const std::string& name) {
        return Typed<T>(LoadViewAsyncOfKind(name, ComponentKind::Of<T>()));
    }
    template <class T = IWindow>
    ProgressResultPtr<float, std::shared_ptr<T>> LoadWindowAsync(const std::string& name) {
        return LoadWindowAsync<T>(nullptr, name);
    }
    template <class T = IWindow>
    ProgressResultPtr<float, std::shared_ptr<T>> LoadWindowAsync(std::shared_ptr<IWindowManager> windowManager,
                                                                 const std::string& name) {
        return Typed<T>(LoadWindowAsyncOfKind(std::move(windowManager), name, ComponentKind::Of<T>()));
    }

private:
    // Mirrors the kind-erased result: its progress, then its end. A finished
    // load gives a finished typed result within the call.
    template <class T>
    static ProgressResultPtr<float, std::shared_ptr<T>> Typed(const ComponentResultPtr& source) {
        auto typed = MakeProgressResult<float, std::shared_ptr<T>>();
        typed->UpdateProgress(source->Progress());
        std::weak_ptr<ProgressResult<float, std::shared_ptr<T>>> weak = typed;
        source->OnProgressCallback([weak](const float& p) {
            if (auto t = weak.lock()) t->UpdateProgress(p);
        });
        source->OnCallback([typed](AsyncResult<std::shared_ptr<engine::Component>>& r) {
            typed->UpdateProgress(static_cast<ProgressResult<float, std::shared_ptr<engine::Component>>&>(r).Progress());
            if (auto e = r.Exception())
                typed->TrySetException(e);
            else
                typed->TrySetResult(std::dynamic_pointer_cast<T>(r.Result()));
        });
        return typed;
    }
};

}  // namespace framework
