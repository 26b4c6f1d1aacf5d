/*
 * Keeps a manager's windows as a list of weak pointers ordered back to front, so the last entry is
 * the front window. The manager does not own its windows: queries first prune entries that have
 * expired or whose engine object is destroyed. Add and BringToFront also move the window's object
 * to the last sibling place, which keeps the drawing order in step with the list.
 */
#include "framework/views/window_manager.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "framework/views/window.hpp"

namespace framework {

namespace {

engine::Object* AsObject(const IWindow& window) {
    // The cross-cast gives null for a window that is not an engine object. The const_cast lets
    // const queries use the same helper.
    return dynamic_cast<engine::Object*>(const_cast<IWindow*>(&window));
}

std::shared_ptr<IWindow> SharedWindow(IWindow& window) {
    auto* object = AsObject(window);
    // Locking weak_from_this gives null for a window no shared pointer owns, such as one on the
    // stack, where shared_from_this would throw bad_weak_ptr.
    auto shared = object ? std::dynamic_pointer_cast<IWindow>(object->weak_from_this().lock()) : nullptr;
    if (!shared) throw engine::ArgumentException("A window manager only takes windows that are shared engine components.");
    return shared;
}

bool Alive(const std::shared_ptr<IWindow>& w) {
    auto* object = w ? AsObject(*w) : nullptr;
    return object && !object->IsDestroyed();
}

}  // namespace

bool IsGone(const IWindowManager* manager) {
    if (!manager) return true;
    auto* object = dynamic_cast<const engine::Object*>(manager);
    // A manager that is not an engine object cannot be destroyed in this sense, so it counts as
    // present.
    return object && object->IsDestroyed();
}

void WindowManager::Prune() const {
    // Runs from const queries, which is why the list is mutable.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const std::weak_ptr<IWindow>& w) { return !Alive(w.lock()); }),
                   windows_.end());
}

void WindowManager::Add(IWindow& window) {
    auto shared = SharedWindow(window);
    if (Contains(window)) return;
    windows_.push_back(shared);
    // The window's object moves under this manager's object, unless that
    // would put an object under its own descendant (a manager inside the window).
    auto* component = dynamic_cast<engine::Component*>(&window);
    auto* go = component ? component->gameObject() : nullptr;
    auto* mine = transform();
    // If window W has a child M that holds this manager, M is a child of W, so W is listed but its
    // object stays where it is.
    if (go && mine && go->transform() != mine && !mine->IsChildOf(go->transform())) {
        go->transform()->SetParent(mine, false);
        go->transform()->SetAsLastSibling();
    }
}

bool WindowManager::Remove(IWindow& window) {
    auto before = windows_.size();
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const std::weak_ptr<IWindow>& w) {
                                      auto p = w.lock();
                                      // Compares addresses without asking whether the window is
                                      // alive, so one whose object is being destroyed can still be
                                      // taken out.
                                      return !p || p.get() == &window;
                                  }),
                   windows_.end());
    return windows_.size() != before;
}

bool WindowManager::Contains(const IWindow& window) const {
    Prune();
    return std::any_of(windows_.begin(), windows_.end(),
                       [&](const std::weak_ptr<IWindow>& w) { return w.lock().get() == &window; });
}

void WindowManager::BringToFront(IWindow& window) {
    Prune();
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const std::weak_ptr<IWindow>& w) { return w.lock().get() == &window; });
    if (it == windows_.end()) return;
    // Copied first because erase invalidates the iterator. Bringing B forward in A, B, C gives A,
    // C, B.
    auto entry = *it;
    windows_.erase(it);
    windows_.push_back(entry);
    if (auto* component = dynamic_cast<engine::Component*>(&window); component && component->gameObject())
        if (component->transform()->parent() == transform()) component->transform()->SetAsLastSibling();
}

std::shared_ptr<IWindow> WindowManager::Current() const {
    Prune();
    // Searches from the front: with A and B visible and C hidden in A, B, C, the result is B.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (auto w = it->lock(); w && w->Visibility()) return w;
    return nullptr;
}

std::vector<std::shared_ptr<IWindow>> WindowManager::Windows() const {
    Prune();
    std::vector<std::shared_ptr<IWindow>> out;
    for (auto& w : windows_)
        if (auto p = w.lock()) out.push_back(p);
    return out;
}

void WindowManager::Clear() {
    // Front to back; dismissing removes each window from the list.
    auto windows = Windows();
    // Walks a copy, since each Dismiss can call Remove on the list. A window still in a transition
    // only queues its dismissal, and the clear below drops it from the list at once.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->Dismiss(true);
    windows_.clear();
}

std::shared_ptr<GlobalWindowManager> GlobalWindowManager::Find() {
    auto* engine = engine::Engine::Current();
    auto* found = engine ? engine->FindObjectOfType<GlobalWindowManager>() : nullptr;
    // Null when no engine is current or no such manager is found; Window::Create turns that into
    // NotFoundException.
    return found ? std::static_pointer_cast<GlobalWindowManager>(found->shared_from_this()) : nullptr;
}

}  // namespace framework
