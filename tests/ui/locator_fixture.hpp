/*
 * Sets up what a view test needs for the length of one test: the constructor binds the main
 * thread, registers component types, puts a window manager on a canvas and publishes a resource
 * service in the application container. The container, routine runner, main-thread queue and log
 * listeners are shared by the whole process, so the destructor clears this test's traces from
 * them. Tests advance the engine through StepUntil and read failures through ErrorText or the
 * collected `logs`.
 */
#pragma once
// A running engine with a scene holding the global window manager, real
// bundles behind a registered resource service, and a view locator.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/main_thread.hpp"
#include "engine/scene.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "framework/context.hpp"
#include "framework/routine.hpp"
#include "framework/views/register_view_components.hpp"
#include "framework/views/window_manager.hpp"
#include "support/temp_dir.hpp"
#include "ui/ferlow_ui_view_locator.hpp"
#include "view_bundles.hpp"

namespace uitest {

class LocatorTest : public ::testing::Test {
protected:
    LocatorTest() {
        engine::MainThread::Bind();
        framework::RegisterViewComponents();
        engine::RegisterUiComponents();
        canvas = engine::GameObject::Create("Canvas", scene.get());
        global = canvas->AddComponent<framework::GlobalWindowManager>();
        resources = viewbundles::MakeResources(ManifestPath());
        Container().Register<framework::ResourceService>(resources);
        logHandle = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            logs.push_back(std::to_string(static_cast<int>(type)) + " " + text);
        });
    }
    ~LocatorTest() override {
        // The listener captures `this` and appends to `logs`, so it goes first, while the members
        // still exist.
        engine::Debug::RemoveListener(logHandle);
        framework::RoutineRunner::Instance().Clear();
        engine::MainThreadQueue::Instance().Drain();
        Container().Unregister<framework::ResourceService>();
        Container().Unregister<framework::IUIViewLocator>();
    }

    // The bundles are packed once for every test.
    static const std::filesystem::path& ManifestPath() {
        // Declared before `manifest` so that the folder is destroyed after it at exit. The packed
        // files are shared, but each test builds its own resource service over them.
        static ferlow_test::TempDir packed;
        static const std::filesystem::path manifest = viewbundles::PackTemplates(packed.path());
        return manifest;
    }
    static framework::ServiceContainer& Container() { return framework::Context::GetApplicationContext().GetContainer(); }

    // Steps frames until `done` holds; returns the frames it took (bounded:
    // a fault fails the test, never hangs it).
    template <class Pred>
    int StepUntil(Pred done, int maxFrames = 2000) {
        int frames = 0;
        while (!done() && frames < maxFrames) {
            eng.Step();
            ++frames;
            // Gives background threads time to work: 2000 frames make 125 such pauses.
            if (frames % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // `done` runs once more here, so it must bear repeated calls. If it held from the start,
        // no frame is stepped and the result is 0.
        EXPECT_TRUE(done()) << "not done after " << maxFrames << " frames";
        return frames;
    }

    // Objects at the root of the scene, not counting destroyed ones.
    size_t LiveRoots() {
        size_t n = 0;
        for (auto& r : scene->Roots())
            if (!r->IsDestroyed()) ++n;
        return n;
    }

    // Must stay above `scene`, whose initializer calls it.
    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("Main");
    std::shared_ptr<engine::GameObject> canvas;
    std::shared_ptr<framework::GlobalWindowManager> global;
    std::shared_ptr<framework::ResourceService> resources;
    std::shared_ptr<Script::FerlowUIViewLocator> locator = std::make_shared<Script::FerlowUIViewLocator>();
    std::vector<std::string> logs;
    int logHandle = 0;
};

// Takes a pointer-like result whose Exception() yields an exception_ptr. No exception gives an
// empty string; one not derived from std::exception passes through to the caller.
template <class R>
std::string ErrorText(const R& result) {
    try {
        if (auto e = result->Exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace uitest
