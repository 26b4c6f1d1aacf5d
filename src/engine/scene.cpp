/*
 * Moves root objects in and out of a scene, updating the root list and each object's scene_
 * pointer together, and searches the trees below them. Lifecycle refreshes come last, once the
 * object is in place, and are skipped when the scene has no engine.
 */
#include "engine/scene.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"

namespace engine {

void Scene::AddRoot(std::shared_ptr<GameObject> go) {
    if (!go) throw ArgumentNullException("go");
    Engine::NoteTreeChange();
    if (go->transform()->parent()) go->transform()->SetParent(nullptr, true);
    if (go->scene_ && go->scene_ != this) go->scene_->RemoveRoot(go.get());
    // An object already in this scene keeps its place in the order and is not listed twice.
    if (go->scene_ != this) {
        go->scene_ = this;
        roots_.push_back(go);
    }
    if (engine_) engine_->RefreshLifecycle(go.get());
}

void Scene::AddRoots(const std::vector<std::shared_ptr<GameObject>>& roots) {
    // Everything is checked before anything changes, so a bad entry leaves the scene as it was.
    for (auto& go : roots) {
        if (!go) throw ArgumentNullException("go");
        if (go->transform()->parent() || go->scene_)
            throw InvalidOperationException("A scene's roots must be new objects outside any tree.");
    }
    Engine::NoteTreeChange();
    for (auto& go : roots) {
        go->scene_ = this;
        roots_.push_back(go);
    }
    if (!engine_) return;
    for (auto& go : roots) engine_->RefreshLifecycle(go.get());
}

// The caller must hold its own shared_ptr: the erase may drop the list's last one, and go is still
// written to afterwards.
void Scene::RemoveRoot(GameObject* go) {
    Engine::NoteTreeChange();
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == go; }),
                 roots_.end());
    go->scene_ = nullptr;
}

GameObject* Scene::Find(const std::string& name) const {
    // Pushing in reverse makes the stack pop in list order: roots A (children C, D) and B are
    // visited A, C, D, B. A destroyed object is never returned, but its children are still
    // searched.
    std::vector<GameObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->IsDestroyed() && go->Name() == name) return go;
        auto& kids = go->transform()->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

}  // namespace engine
