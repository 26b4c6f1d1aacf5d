#pragma once
// An engine on a manual clock (with the UI fixture's canvas), so a tween's
// time is exactly what the test steps: Frames(n, ms) runs n frames of ms
// milliseconds each. The fixture has run one frame already, so a tween made
// in a test moves from the next frame on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/clock.hpp"
#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "engine/tweening/tween_manager.hpp"
#include "../ui/ui_fixture.hpp"

namespace tween_test {

class TweenFixture : public ui_test::UiFixture {
protected:
    void SetUp() override {
        engine::Clock::Install(clock);
        UiFixture::SetUp();
        eng->Step();
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        UiFixture::TearDown();
        engine::Clock::Install(nullptr);
    }
    void Frames(int n, int ms = 100) {
        for (int i = 0; i < n; ++i) {
            clock->AdvanceMillis(ms);
            eng->Step();
        }
    }
    engine::Transform* NewTransform(const char* name = "t") {
        return engine::GameObject::Create(name, scene.get())->transform();
    }
    static engine::tweening::TweenManager& Manager() { return engine::tweening::TweenManager::Instance(); }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
};

// Floats after float frame times: 0.1f is 0.100000001.
constexpr float kTol = 1e-4f;

}  // namespace tween_test
