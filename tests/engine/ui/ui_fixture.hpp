#pragma once
// A running engine with one scene holding an overlay canvas (with a graphic
// raycaster) of 200 × 100 pixels and an event system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/base_raycaster.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/rect_transform.hpp"

namespace ui_test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Input::Reset();
        engine::Screen::SetResolution(200, 100);
        engine::Debug::SetStderrEnabled(false);
        log_listener = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType t) {
            logs.push_back({t, text});
        });
        eng = std::make_unique<engine::Engine>();
        scene = eng->CreateScene("ui");
        auto canvas_go = engine::GameObject::CreateWith<engine::RectTransform>("Canvas", scene.get());
        canvas = canvas_go->AddComponent<engine::Canvas>().get();
        canvas_go->AddComponent<engine::GraphicRaycaster>();
        auto es_go = engine::GameObject::Create("EventSystem", scene.get());
        events = es_go->AddComponent<engine::EventSystem>().get();
    }
    void TearDown() override {
        eng.reset();
        engine::Debug::RemoveListener(log_listener);
        engine::Debug::SetStderrEnabled(true);
        engine::Input::Reset();
        engine::Screen::SetResolution(1280, 720);
    }

    // A child UI object of `parent` (the canvas when null) at a pixel rectangle
    // of the canvas: lower-left corner (x, y), size w × h.
    engine::GameObject* Add(const std::string& name, float x, float y, float w, float h, engine::GameObject* parent = nullptr) {
        auto go = engine::GameObject::CreateWith<engine::RectTransform>(name);
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetParent((parent ? parent : canvas->gameObject())->transform(), false);
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetPivot({0, 0});
        rt->SetSizeDelta({w, h});
        rt->SetAnchoredPosition({x, y});
        return go.get();
    }
    static engine::RectTransform* Rt(engine::GameObject* go) { return static_cast<engine::RectTransform*>(go->transform()); }

    // The screen frame's pixel at canvas point (x, y), y up, drawn now.
    engine::Color32 Drawn(int x, int y) {
        engine::FrameRenderer::RenderFrame();
        return engine::FrameRenderer::ScreenTarget().GetPixel(x, 99 - y);
    }
    // Whether the event system's raycast hits anything at canvas point (x, y).
    bool Hit(float x, float y) {
        engine::PointerEventData data(events);
        data.position = {x, y};
        std::vector<engine::RaycastResult> hits;
        events->RaycastAll(data, hits);
        return !hits.empty();
    }

    bool Logged(engine::LogType type, const std::string& part) const {
        for (auto& [t, text] : logs)
            if (t == type && text.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<engine::Engine> eng;
    std::shared_ptr<engine::Scene> scene;
    engine::Canvas* canvas = nullptr;
    engine::EventSystem* events = nullptr;
    std::vector<std::pair<engine::LogType, std::string>> logs;
    int log_listener = -1;
};

}  // namespace ui_test
