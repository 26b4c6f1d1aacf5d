#pragma once
// A loaded scene: an ordered list of root game objects.
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.hpp"

namespace engine {

class Engine;

class Scene {
public:
    explicit Scene(std::string name, Engine* engine) : name_(std::move(name)), engine_(engine) {}
    const std::string& Name() const { return name_; }
    bool IsLoaded() const { return loaded_; }
    const std::vector<std::shared_ptr<GameObject>>& Roots() const { return roots_; }

    // Puts a root object (new, a template copy, or one taken out of a tree)
    // into this scene; its behaviours wake if it is active.
    void AddRoot(std::shared_ptr<GameObject> go);
    // Puts the built roots of a scene file in, all of them first, then wakes
    // them in order, so an Awake finds every object of the scene.
    void AddRoots(const std::vector<std::shared_ptr<GameObject>>& roots);
    // Finds a root or descendant by name, depth first.
    GameObject* Find(const std::string& name) const;

private:
    friend class Engine;
    friend class Transform;
    void RemoveRoot(GameObject* go);
    std::string name_;
    Engine* engine_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    bool loaded_ = true;
};

}  // namespace engine
