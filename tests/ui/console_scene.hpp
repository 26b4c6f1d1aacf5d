#pragma once
// The log console as the sample game ships it: its template file parsed with
// the real component registrations and put under a canvas. No gtest here, so
// the benchmarks use it too.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "framework/listview/register_listview_components.hpp"
#include "framework/views/register_view_components.hpp"
#include "ui/console/console_output.hpp"
#include "ui/console/register_console_components.hpp"

namespace console_scene {

inline void RegisterComponents() {
    static const bool done = [] {
        engine::RegisterEngineComponents();
        engine::RegisterUiComponents();
        framework::RegisterViewComponents();
        framework::listview::RegisterListViewComponents();
        Script::RegisterConsoleComponents();
        return true;
    }();
    (void)done;
}

inline std::filesystem::path SourceDir() {
    return FERLOW_SOURCE_DIR;
}

inline std::string SampleTemplate() {
    std::ifstream in(SourceDir() / "examples/sample/content/Assets/UI/Console.prefab", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Console {
    std::shared_ptr<engine::GameObject> root;
    Script::ConsoleOutput* output = nullptr;
    Script::Common::Console::ConsoleScrollView* view = nullptr;
};

// Parses `json` (the sample's template when empty) and puts it under `parent`.
inline Console Open(engine::Transform* parent, const std::string& json = {}) {
    RegisterComponents();
    Console c;
    c.root = engine::ObjectTree::ParseTemplate(json.empty() ? SampleTemplate() : json, "Console.prefab");
    c.root->transform()->SetParent(parent, false);
    c.output = c.root->GetComponent<Script::ConsoleOutput>();
    if (c.output) c.view = engine::Alive(c.output->scrollView).get();
    return c;
}

}  // namespace console_scene
