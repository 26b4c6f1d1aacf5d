/*
 * Builds game objects and keeps their links consistent: an object shares ownership of its
 * transform and components, while they point back to it with a raw pointer. The transform also
 * sits in the component list, so replacing it has to update both places. Active state and scene
 * are not stored per object but found by climbing the transform parents. Activation and newly
 * added behaviours are reported to the current Engine, if there is one, which re-evaluates the
 * lifecycle.
 */
#include "engine/game_object.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/scene.hpp"

namespace engine {

std::shared_ptr<GameObject> GameObject::Create(std::string name, Scene* scene) {
    auto go = std::make_shared<GameObject>(std::move(name));
    go->transform_ = std::make_shared<Transform>();
    go->transform_->game_object_ = go.get();
    go->components_.push_back(go->transform_);
    if (scene) scene->AddRoot(go);
    return go;
}

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    // Shared pointers held elsewhere can keep a component alive past this object, so its back
    // pointer must not dangle.
    for (auto& c : components_) c->game_object_ = nullptr;
}

// One inactive ancestor is enough: an object with its own flag set under a switched-off parent
// yields false.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_.get(); t; t = t->parent())
        if (!t->gameObject()->active_self_) return false;
    return true;
}

Scene* GameObject::scene() const {
    const Transform* t = transform_.get();
    while (t->parent()) t = t->parent();
    return t->gameObject()->scene_;
}

bool GameObject::IsInLoadedScene() const {
    Scene* s = scene();
    return s && s->IsLoaded();
}

void GameObject::SetActive(bool active) {
    if (active_self_ == active) return;
    // The flag changes before the engine is told, because the refresh has to see the new state.
    active_self_ = active;
    Engine::NoteTreeChange();
    if (auto* eng = Engine::Current()) eng->RefreshLifecycle(this);
}

std::shared_ptr<Component> GameObject::AddComponent(std::shared_ptr<Component> component) {
    if (!component) throw ArgumentNullException("component");
    if (component->game_object_) throw InvalidOperationException("The component is already on a game object.");
    if (!component->AllowMultiple()) {
        // Exact types are compared, so a subclass of a present component is no duplicate, and a
        // destroyed one doesn't block its successor.
        for (auto& c : components_)
            if (!c->IsDestroyed() && typeid(*c) == typeid(*component))
                throw InvalidOperationException(std::string("Can't add a second ") + component->TypeName() +
                                                " to " + Name() + ".");
    }
    if (auto t = std::dynamic_pointer_cast<Transform>(component)) {
        // One transform per object: adding a transform of another kind
        // (a RectTransform) replaces the plain one.
        if (typeid(*t) != typeid(Transform) && typeid(*transform_) == typeid(Transform)) {
            // Returns without appending, since ReplaceTransform puts the new transform into the
            // old one's slot.
            ReplaceTransform(t);
            return component;
        }
        throw InvalidOperationException(std::string("Can't add a second transform to ") + Name() + ".");
    }
    component->game_object_ = this;
    components_.push_back(component);
    if (auto* b = dynamic_cast<Behaviour*>(component.get())) {
        if (auto* eng = Engine::Current()) eng->RefreshBehaviour(b);
    }
    return component;
}

void GameObject::ReplaceTransform(std::shared_ptr<Transform> replacement, bool takePlacement) {
    if (!replacement || replacement == transform_) return;
    replacement->TakeOver(*transform_, takePlacement);
    replacement->game_object_ = this;
    // transform_ must still be the old pointer here, as the search for its slot compares against
    // it.
    for (auto& c : components_)
        if (c == transform_) c = replacement;
    transform_->game_object_ = nullptr;
    transform_ = std::move(replacement);
}

std::shared_ptr<Component> GameObject::FindComponentByTypeName(const std::string& typeName) const {
    for (auto& c : components_)
        if (!c->IsDestroyed() && typeName == c->TypeName()) return c;
    return nullptr;
}

void GameObject::RemoveComponentNow(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    // Holds a reference across the erase, which might otherwise free the component before its back
    // pointer is cleared.
    auto keep = *it;
    components_.erase(it);
    keep->game_object_ = nullptr;
}

}  // namespace engine
