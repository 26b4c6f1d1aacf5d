// Scene and template text from anywhere: parsed, built into objects (a
// template also copied), put into a scene of a running engine (so behaviours
// wake), stepped one frame and unloaded. Only the engine's own errors may come out.
#include <cstdint>
#include <string>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/register_ui_components.hpp"

namespace {

engine::Engine& TheEngine() {
    static engine::Engine* eng = [] {
        engine::RegisterEngineComponents();
        engine::RegisterUiComponents();
        return new engine::Engine();
    }();
    return *eng;
}

void Exercise(engine::Engine& eng, std::vector<std::shared_ptr<engine::GameObject>> roots, bool copy) {
    // A template is copied as a game instantiates it (no scene is loaded
    // yet, so the copy stays outside until the roots go in together).
    if (copy) roots.push_back(engine::Engine::Instantiate(*roots.front()));
    auto scene = eng.CreateScene("fuzz");
    scene->AddRoots(roots);
    roots.clear();
    eng.Step();
    eng.UnloadScene(scene.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& eng = TheEngine();
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        Exercise(eng, engine::ObjectTree::ParseScene(text, "fuzz.json"), false);
    } catch (const engine::Exception&) {
    }
    try {
        Exercise(eng, {engine::ObjectTree::ParseTemplate(text, "fuzz.prefab")}, true);
    } catch (const engine::Exception&) {
    }
    return 0;
}
