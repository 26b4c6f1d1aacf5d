#pragma once
// A fresh shared Lua environment with every class bound, an engine whose
// frames run the hand-overs to the main thread, a scene object "PlatformInvoke"
// carrying the component, and the engine log captured. Java-backed cases use
// one VM for the whole binary with the test platform jar on its class path.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/game_object.hpp"
#include "engine/java/java_bridge.hpp"
#include "engine/main_thread.hpp"
#include "lua/lua_env.hpp"
#include "platform_bridge/platform_invoke.hpp"
#include "startup/launcher.hpp"
#include "support/java_test_vm.hpp"
#include "support/lua_env_fixture.hpp"
#include "support/wait_until.hpp"

namespace ferlow_test {

class PlatformBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Debug::SetStderrEnabled(false);
        lua::LuaEnv::ResetShared();
        LuaFramework::RegisterPlatformBridgeComponents();
        auto go = engine::GameObject::Create(LuaFramework::PlatformInvoke::kSceneObjectName, scene.get());
        component = go->AddComponent<LuaFramework::PlatformInvoke>();
        listener = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType type) {
            logs.push_back({type, text});
        });
    }
    void TearDown() override {
        engine::Debug::RemoveListener(listener);
        Script::Launcher::platformUtil.reset();
        lua::LuaEnv::ResetShared();
        engine::Debug::SetStderrEnabled(true);
    }

    // Skips the case when the build has no Java VM or no test platform jar.
    void RequireJava() { StartTestJavaVm(); }

    static lua::LuaEnv& Env() { return lua::LuaEnv::Shared(); }
    static void Run(const std::string& code) { RunLua(Env(), code); }
    template <class T>
    static T Eval(const std::string& code) {
        return EvalLua<T>(Env(), code);
    }

    // Steps frames until `done` holds; false after 10 s.
    bool StepUntil(const std::function<bool()>& done) { return ferlow_test::StepUntil(eng, done); }

    // The messages logged at `type` that start with `prefix`.
    std::vector<std::string> Logged(engine::LogType type, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& [t, text] : logs)
            if (t == type && text.rfind(prefix, 0) == 0) out.push_back(text);
        return out;
    }

    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("PlatformBridge");
    std::shared_ptr<LuaFramework::PlatformInvoke> component;
    std::vector<std::pair<engine::LogType, std::string>> logs;
    int listener = 0;
};

}  // namespace ferlow_test
