#pragma once
// Game objects: a transform, components, an active flag, a place in a scene.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/transform.hpp"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    // A new object at the root of `scene` (none: outside any scene, as a template).
    static std::shared_ptr<GameObject> Create(std::string name = "GameObject", Scene* scene = nullptr);
    // A new object with a transform of the given kind (RectTransform for UI).
    template <class TransformT>
    static std::shared_ptr<GameObject> CreateWith(std::string name = "GameObject", Scene* scene = nullptr) {
        auto go = Create(std::move(name), scene);
        go->ReplaceTransform(std::make_shared<TransformT>());
        return go;
    }

    explicit GameObject(std::string name);
    ~GameObject() override;
    const char* TypeName() const override { return "GameObject"; }

    Transform* transform() const { return transform_.get(); }
    std::shared_ptr<Transform> transform_shared() const { return transform_; }
    std::shared_ptr<GameObject> SharedFromThis() { return std::static_pointer_cast<GameObject>(shared_from_this()); }

    bool activeSelf() const { return active_self_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    // The scene this object's root sits in (null for templates).
    Scene* scene() const;
    bool IsInLoadedScene() const;

    std::shared_ptr<Component> AddComponent(std::shared_ptr<Component> component);
    template <class T, class... A>
    std::shared_ptr<T> AddComponent(A&&... args) {
        auto c = MakeComponent<T>(std::forward<A>(args)...);
        AddComponent(std::static_pointer_cast<Component>(c));
        return c;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> GetComponentShared() const {
        for (auto& c : components_)
            if (auto t = std::dynamic_pointer_cast<T>(c); t && !t->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }
    std::shared_ptr<Component> FindComponentByTypeName(const std::string& typeName) const;

    // Swaps in a transform of another kind, keeping the tree links and, unless
    // told otherwise, the placement.
    void ReplaceTransform(std::shared_ptr<Transform> replacement, bool takePlacement = true);

private:
    friend class Transform;
    friend class Scene;
    friend class Engine;
    void RemoveComponentNow(Component* c);
    // Visits this object and its descendants depth first, parents first and
    // without recursion, skipping inactive ones unless asked; stops when
    // `visit` returns false.
    template <class F>
    void WalkTree(bool includeInactive, F&& visit) const;
    std::shared_ptr<Transform> transform_;
    std::vector<std::shared_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // set on roots only
    bool active_self_ = true;
};

template <class F>
void GameObject::WalkTree(bool includeInactive, F&& visit) const {
    if (!includeInactive && !activeInHierarchy()) return;
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (!visit(*go)) return;
        auto& kids = go->transform_->Children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (includeInactive || (*it)->active_self_) stack.push_back(it->get());
    }
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    WalkTree(includeInactive, [&found](const GameObject& go) {
        found = go.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    WalkTree(includeInactive, [&out](const GameObject& go) {
        for (auto& c : go.components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        return true;
    });
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_.get(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return game_object_ ? game_object_->GetComponent<T>() : nullptr;
}

}  // namespace engine
