#pragma once
// A running engine with one scene holding a canvas object with the global
// window manager, and helpers to make windows and record their states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "framework/views/register_view_components.hpp"
#include "framework/views/window.hpp"
#include "framework/views/window_manager.hpp"

namespace viewtest {

class ViewsTest : public ::testing::Test {
protected:
    ViewsTest() {
        framework::RegisterViewComponents();
        auto canvas = engine::GameObject::Create("Canvas", scene.get());
        global = canvas->AddComponent<framework::GlobalWindowManager>();
    }

    // A window made in code, as a locator hands it out: an inactive root of the scene.
    template <class W = framework::Window>
    std::shared_ptr<W> MakeWindow(const std::string& name = "Window") {
        auto go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto w = go->AddComponent<W>();
        scene->AddRoot(go);
        return w;
    }

    // "Old>New" for every state change of the window.
    static std::shared_ptr<std::vector<std::string>> RecordStates(framework::IWindow& w) {
        auto log = std::make_shared<std::vector<std::string>>();
        w.AddStateChanged([log](engine::Object*, const framework::WindowStateEventArgs& e) {
            log->push_back(std::string(framework::WindowStateName(e.OldState)) + ">" +
                           framework::WindowStateName(e.State));
        });
        return log;
    }

    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("Main");
    std::shared_ptr<framework::GlobalWindowManager> global;
};

}  // namespace viewtest
