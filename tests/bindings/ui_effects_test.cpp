// The effect, component and utility bindings against a running engine: a
// Lua callback driven by the layout pass, screenshots and their errors as Lua
// sees them, and the time stamp under a manual clock.
#include <gtest/gtest.h>

#include <string>

#include "engine/clock.hpp"
#include "engine/main_thread.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "lua/lua_env.hpp"
#include "support/temp_dir.hpp"
#include "ui/custom_content_size_fitter.hpp"

namespace {

// Runs Lua against a live engine scene through the shared environment, which is made anew for each
// test. Engine objects are handed over as Lua globals, and results are read back the same way.
class UiEffectsBindingTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The test's own thread is made the engine's main thread before any Lua code runs.
        engine::MainThread::Bind();
        lua::LuaEnv::ResetShared();
        // Taken after the reset, since a pointer from before it would refer to the discarded
        // environment.
        env = &lua::LuaEnv::Shared();
    }
    void TearDown() override {
        lua::LuaEnv::ResetShared();  // Lua's objects go before the engine's
        UiFixture::TearDown();
    }
    // Returns the error text, or an empty string on success, so a test can expect either outcome.
    std::string Run(const std::string& code) {
        try {
            env->DoString(code, "=test");
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    lua::LuaEnv* env = nullptr;
    ferlow_test::TempDir tmp;
};

TEST_F(UiEffectsBindingTest, ALuaExtraFuncRunsOnEverySizeChangeOfTheFitter) {
    auto* go = Add("label", 0, 0, 100, 5);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText("a");
    auto fitter = go->AddComponent<Script::Component::CustomContentSizeFitter>();
    fitter->SetVerticalFit(engine::ContentSizeFitter::FitMode::PreferredSize);
    env->Globals().Set("fitter", fitter);
    ASSERT_EQ(Run("calls = 0; fitter.extraFunc = function() calls = calls + 1 end"), "");
    eng->Step();
    text->SetText("a\nb\nc");
    eng->Step();
    // The first step changes the height from 5 to that of one line, the second to that of three
    // lines: two size changes, two calls. Assigning the callback makes no call by itself.
    EXPECT_EQ(env->Globals().Get<int>("calls"), 2);
    ASSERT_EQ(Run("fitter.extraFunc = nil"), "");
    // The label shrinks back to one line, so its size changes again, but the cleared callback must
    // not run.
    text->SetText("a");
    eng->Step();
    EXPECT_EQ(env->Globals().Get<int>("calls"), 2);
}

TEST_F(UiEffectsBindingTest, ScreenshotsFromLuaWriteThePngOrRaiseAfterRestoring) {
    auto camGo = engine::GameObject::Create("Camera", scene.get());
    auto cam = camGo->AddComponent<engine::Camera>();
    // The flags are set to a known value so that a temporary change left behind by the capture
    // would show below.
    cam->clearFlags = engine::CameraClearFlags::Nothing;
    env->Globals().Set("cam", cam);
    env->Globals().Set("dir", tmp.str());
    // The folder `no` does not exist, so writing the file fails. Even then the camera must have
    // its flags back and no target texture.
    const std::string err = Run("Script.Utility.Util.SimpleCaptureTransparentScreenshot(cam, 5, 4, dir .. '/no/x.png')");
    EXPECT_NE(err.find("native exception: DirectoryNotFoundException"), std::string::npos) << err;
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Nothing);
    EXPECT_EQ(cam->targetTexture(), nullptr);
    ASSERT_EQ(Run("Script.Utility.Util.CaptureScreenshot(cam, 5, 4, dir .. '/shot.png')"), "");
    auto png = engine::LoadPngFile((tmp / "shot.png").string());
    EXPECT_EQ(png->width(), 5);
    EXPECT_EQ(png->height(), 4);
    // A width of zero must raise, whatever the message.
    EXPECT_NE(Run("Script.Utility.Util.CaptureScreenshot(cam, 0, 4, dir .. '/zero.png')"), "");
}

TEST_F(UiEffectsBindingTest, GetTimeRoundsHalvesToEvenThroughLua) {
    // The clock counts nanoseconds and the result is in milliseconds: 500,000 is 0.5 and rounds to
    // 0, while 1,500,000 is 1.5 and rounds to 2. Rounding halves up would give 1 for the first.
    auto clock = std::make_shared<engine::ManualClock>(500'000);
    engine::Clock::Install(clock);
    ASSERT_EQ(Run("t0 = Script.Utility.Util.GetTime()"), "");
    clock->SetUtcNanos(1'500'000);
    ASSERT_EQ(Run("t1 = Script.Utility.Util.GetTime()"), "");
    // The installed clock is global to the engine, so it is taken out before the test ends.
    engine::Clock::Install(nullptr);
    EXPECT_EQ(env->Globals().Get<std::string>("t0"), "0");
    EXPECT_EQ(env->Globals().Get<std::string>("t1"), "2");
}

}  // namespace
