#pragma once
// Scenes and templates share one JSON form:
//   scene:    {"name": "Main", "objects": [ <object>, ... ]}
//   template: <object>
//   object:   {"id": 1, "name": "Root", "active": true,
//              "components": [{"type": "Transform", "fields": {...}}, ...],
//              "children": [ <object>, ... ]}
// Fields may reference another object of the same tree: {"ref": 3} for the
// game object with id 3, {"ref": 3, "component": "Type"} for its component.
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.hpp"
#include "engine/serialized_fields.hpp"

namespace engine {

class Scene;

class ObjectTree {
public:
    // A scene or template nests two levels per object (the object and its
    // "children" list), so this lets objects nest about 10,000 deep while a
    // hostile file is refused before anything is built.
    static constexpr int kMaxJsonDepth = 20480;

    // Builds the objects outside any scene. Throws ObjectTreeError naming
    // `file`, the place inside it and the problem.
    static std::vector<std::shared_ptr<GameObject>> ParseScene(const std::string& json, const std::string& file,
                                                               std::string* sceneName = nullptr);
    static std::shared_ptr<GameObject> ParseTemplate(const std::string& json, const std::string& file);
    // Reads the file, builds its objects and puts them into a new scene of the
    // current engine (the scene's name from the file).
    static std::shared_ptr<Scene> LoadSceneFile(const std::string& path);
};

}  // namespace engine
