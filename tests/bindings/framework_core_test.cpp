// The engine and framework core as scripts see them: game objects and their
// hierarchy, components, destruction, time and settings; asynchronous
// results and routines.
#include "bindings_fixture.hpp"
#include "dev_aids/test.hpp"
#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/time.hpp"
#include "framework/async_result.hpp"
#include "lua/class_builder.hpp"

namespace {

using framework::MakeProgressResult;
using framework::MakeResult;

// Follows one pending result through progress and success, then a second one through failure,
// comparing what a script reads at each stage.
TEST_F(BindingsTest, AsyncResultShowsItsTypedValueProgressAndError) {
    auto r = MakeProgressResult<float, std::string>();
    Env().Globals().Set("r", r);
    // Both callbacks append to the global seen, so later chunks can check their order as well as
    // their arguments.
    Env().DoString(R"(
        seen = {}
        r:Callbackable():OnCallback(function(res) seen[#seen + 1] = "done:" .. tostring(res.Result) .. ":" .. tostring(rawequal(res, r)) end)
        r:OnProgressCallback(function(p) seen[#seen + 1] = "progress:" .. p end)
    )");
    EXPECT_FALSE(Eval<bool>("return r.IsDone"));
    // Reading a pending result gives nil rather than raising an error.
    EXPECT_TRUE(Eval<bool>("return r.Result == nil and r.Exception == nil"));
    r->UpdateProgress(0.5f);
    EXPECT_EQ(Eval<float>("return r.Progress"), 0.5f);
    r->SetResult("payload");
    // The closing true comes from rawequal: the callback receives the very Lua object stored in r,
    // not a second wrapper around the same result.
    EXPECT_EQ(Eval<std::string>("return table.concat(seen, ' ')"), "progress:0.5 done:payload:true");
    EXPECT_EQ(Eval<std::string>("return r.Result"), "payload");
    // A callback added after completion runs at once.
    EXPECT_EQ(Eval<std::string>("local got; r:OnCallback(function(x) got = x.Result end); return got"), "payload");

    // This result is made without a progress type, which the checks on Progress and
    // OnProgressCallback below depend on.
    auto failed = MakeResult<int>();
    failed->SetException(engine::TimeoutException("too slow"));
    Env().Globals().Set("failed", failed);
    EXPECT_EQ(Eval<std::string>("return failed.Exception.TypeName .. '|' .. failed.Exception.Message .. '|' .. tostring(failed.Exception)"),
              "TimeoutException|too slow|TimeoutException: too slow");
    // Reading Progress gives nil here, while registering a progress callback raises an error.
    EXPECT_TRUE(Eval<bool>("return failed.IsFailed and failed.Result == nil and failed.Progress == nil"));
    // Only part of the message is searched for, so text around it may differ.
    EXPECT_NE(Eval<std::string>("local ok, e = pcall(failed.OnProgressCallback, failed, print) return e").find("this result has no progress"),
              std::string::npos);
}

// Steps two routines frame by frame: one that yields, awaits a native result and finishes, and one
// that fails after its first yield.
TEST_F(BindingsTest, LuaCoroutineRoutinesWaitForFramesAndResults) {
    engine::Engine eng;
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    auto r = MakeResult<int>();
    env.Globals().Set("r", r);
    env.DoString(R"(
        steps = {}
        routine = Framework.Routines.Start(function(tag)
            steps[#steps + 1] = tag .. ":start"
            coroutine.yield()
            steps[#steps + 1] = "frame"
            local v = Framework.Routines.Await(r)
            steps[#steps + 1] = "value:" .. v
            coroutine.yield(2)
            steps[#steps + 1] = "end"
        end, "go")
        failing = Framework.Routines.Start(function() coroutine.yield() error("routine broke") end)
    )", "=test");
    // Reads the global steps table afresh on each call, so every check sees the whole history so
    // far.
    auto steps = [&] { return env.DoString("return table.concat(steps, ' ')")[0].As<std::string>(); };
    EXPECT_EQ(steps(), "go:start");  // the first step runs inside Start
    // The bare yield is over within these two frames. The routine then stays in Await, because r
    // has no value yet, and "frame" remains the last entry.
    eng.Step();
    eng.Step();
    EXPECT_EQ(steps(), "go:start frame");
    // The value is set between frames, and the next Step carries it into the routine as the return
    // value of Await.
    r->SetResult(5);
    eng.Step();
    EXPECT_EQ(steps(), "go:start frame value:5");
    // Three frames are enough to get past yield(2) and run the routine to its end.
    eng.Step();
    eng.Step();
    eng.Step();
    EXPECT_EQ(steps(), "go:start frame value:5 end");
    EXPECT_FALSE(env.DoString("return routine.IsRunning")[0].As<bool>());
    // An error after a yield has no Lua caller to reach; it is kept on the routine's Error, and
    // the other routine still ran to its end.
    EXPECT_NE(env.DoString("return tostring(failing.Error)")[0].As<std::string>().find("routine broke"), std::string::npos);
    // Runs while eng is still alive, as eng is destroyed only at the closing brace.
    lua::LuaEnv::ResetShared();
}

// Drives objects, components and settings from one script, then checks from C++ how destruction
// shows before and after the end of the frame.
TEST_F(BindingsTest, EngineObjectsHierarchyDestructionAndSettingsFromLua) {
    // Has to come before the script's AddComponent("Test"); a name that is not registered raises
    // the error checked for "No.Such".
    Script::RegisterDevAidComponents();  // "Test", by name
    engine::Engine eng;
    eng.CreateScene("Main");
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    // The script overwrites these three settings, so their values are kept here and put back at
    // the end.
    const int fps = engine::Application::targetFrameRate();
    const float scale = engine::Time::timeScale();
    const int sleep = engine::Screen::sleepTimeout();
    // The objects and frame0 are globals on purpose: the checks below run as separate chunks and
    // could not see locals.
    env.DoString(R"(
        root = Engine.GameObject("root")
        child = Engine.GameObject("child")
        child.transform:SetParent(root.transform)
        assert(root.sceneName == "Main" and root.transform.childCount == 1)
        assert(root.transform:GetChild(0) == child.transform and child.transform.parent == root.transform)
        assert(root.transform:Find("child").gameObject == child and Engine.GameObject.Find("child") == child)
        test = child:AddComponent("Test")
        assert(child:GetComponent("Test") == test and test.gameObject == child and test.transform == child.transform)
        local ok, e = pcall(child.AddComponent, child, "No.Such")
        assert(not ok and e == "native exception: ArgumentException: unknown component type: No.Such", e)
        Engine.Application.targetFrameRate = 30
        Engine.Time.timeScale = 0.5
        Engine.Screen.sleepTimeout = Engine.Screen.NeverSleep
        assert(Engine.Application.targetFrameRate == 30 and Engine.Time.timeScale == 0.5)
        assert(Engine.Screen.sleepTimeout == -1)
        frame0 = Engine.Time.frameCount
        Engine.Object.Destroy(root)
    )", "=test");
    // Destroying marks at once (children with their parent); the objects go at the end of the frame.
    EXPECT_TRUE(Eval<bool>("return Engine.Object.IsNull(root) and Engine.Object.IsNull(child) and Engine.Object.IsNull(test)"));
    // The Lua handle outlives its object, so using it raises an ordinary Lua error that pcall can
    // catch.
    EXPECT_EQ(Eval<std::string>("local ok, e = pcall(function() return child.name end) return e"),
              "bad argument #1 to Engine.Object.name (the Engine.GameObject has been destroyed)");
    eng.Step();
    // frame0 was read before the Step above, so the difference is exactly that one frame.
    EXPECT_EQ(Eval<int>("return Engine.Time.frameCount - frame0"), 1);
    EXPECT_TRUE(Eval<bool>("return Engine.GameObject.Find('child') == nil"));
    // The settings are reached through static functions rather than through eng, so without this
    // the 30, 0.5 and -1 could carry over into later tests.
    engine::Application::SetTargetFrameRate(fps);
    engine::Time::SetTimeScale(scale);
    engine::Screen::SetSleepTimeout(sleep);
    lua::LuaEnv::ResetShared();
}

}  // namespace
