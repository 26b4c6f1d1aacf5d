// LuaFramework.PlatformInvoke.LuaCallAndroid as scripts call it, against the
// test platform jar in a real Java VM: replies made inside the request, twice,
// or later from a Java thread; a nil callback; and every way the platform code
// can fail, each logged as "callSdk error:" with 0 returned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform_bridge/native_call_back.hpp"
#include "platform_bridge_fixture.hpp"

namespace {

using ferlow_test::PlatformBridgeTest;
using LuaFramework::PlatformInvoke;

// `replies` collects the argument lists the reply function receives, and
// `during` whether each came while LuaCallAndroid was still running.
constexpr char kRecorder[] = R"lua(
replies, inCall = {}, false
function reply(...) replies[#replies + 1] = {n = select('#', ...), during = inCall, ...} end
function Call(content, fn)
  inCall = true
  local r = LuaFramework.PlatformInvoke.LuaCallAndroid(content, fn)
  inCall = false
  return r
end
)lua";

class AndroidCall : public PlatformBridgeTest {
protected:
    void SetUp() override {
        PlatformBridgeTest::SetUp();
        RequireJava();
        if (IsSkipped() || HasFatalFailure()) return;
        Run(kRecorder);
    }
    int Call(const std::string& content, const char* fn = "reply") {
        Env().Globals().Set("content", content);
        return Eval<int>(std::string("return Call(content, ") + fn + ")");
    }
    int Replies() { return Eval<int>("return #replies"); }
    std::vector<std::string> Errors() const { return Logged(engine::LogType::Log, "callSdk error:"); }
};

TEST_F(AndroidCall, AReplyInsideTheRequestReachesLuaBeforeItReturnsWithTheTextIntact) {
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80 \n\"quoted\"";
    EXPECT_EQ(Call("echo:" + text), 17) << "the platform method's int: the payload's code points";
    ASSERT_EQ(Replies(), 1);
    EXPECT_EQ(Eval<std::string>("return replies[1][1]"), text);
    EXPECT_EQ(Eval<int>("return replies[1].n"), 1);
    EXPECT_TRUE(Eval<bool>("return replies[1].during"));
    EXPECT_EQ(Logged(engine::LogType::Log, "LuaCallAndroid "), std::vector<std::string>{"LuaCallAndroid CalledByOrvyn3d"});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AndroidCall, AReplyDeliveredTwiceCallsTheFunctionOnce) {
    EXPECT_EQ(Call("twice:pay"), 2);
    ASSERT_EQ(Replies(), 1);
    EXPECT_EQ(Eval<std::string>("return replies[1][1]"), "pay#1");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(AndroidCall, AReplyFromAJavaThreadReachesLuaOnTheMainThreadInALaterFrame) {
    EXPECT_EQ(Call("later:done"), 3);
    // The Java thread has had every chance to reply by now; Lua is entered
    // only when the main thread runs its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Replies(), 0);
    ASSERT_TRUE(StepUntil([&] { return Replies() > 0; }));
    EXPECT_EQ(Eval<std::string>("return replies[1][1]"), "done");
    EXPECT_FALSE(Eval<bool>("return replies[1].during"));
}

TEST_F(AndroidCall, ANilCallbackStillMakesTheRequestAndLaterRepliesDoNothing) {
    EXPECT_EQ(Call("echo:abc", "nil"), 3);
    EXPECT_EQ(Call("later:ignored", "nil"), 3);
    EXPECT_EQ(Call("isnull:", "nil"), 0) << "the platform code still gets a reply channel";
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        eng.Step();
    }
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(Logged(engine::LogType::Error, "").empty());
}

TEST_F(AndroidCall, AnErrorInTheReplyFunctionFailsTheRequestLikeAThrowingMethod) {
    EXPECT_EQ(Call("echo:x", "function() error('script broke') end"), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("script broke"), std::string::npos) << Errors()[0];
    EXPECT_EQ(Call("echo:ok"), 2) << "the next request works";
}

// The request path aimed at other classes and methods, for every failure the
// platform code can show; each leaves the VM ready for the next request.
struct FailureCase {
    const char* name;
    std::string className;
    std::string method;
    std::string content;
    std::string reason;  // what follows "callSdk error:"
};

class AndroidCallFailure : public AndroidCall, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AndroidCallFailure, IsLoggedWithItsReasonAndReturnsZeroWithoutAReply) {
    const auto& c = GetParam();
    lua::LuaFunction fn = Env().Globals().Get<lua::LuaFunction>("reply");
    EXPECT_EQ(PlatformInvoke::CallSdk(c.className, c.method, c.content, fn), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].rfind("callSdk error:" + c.reason, 0), 0u) << Errors()[0];
    EXPECT_EQ(Replies(), 0);
    EXPECT_EQ(Call("echo:ok"), 2) << "the VM is not stuck";
    EXPECT_EQ(Replies(), 1);
}

const std::string kPlatform = PlatformInvoke::cls_name_android;
const std::string kPlayer = "com.morvane.ferlow.player.";

INSTANTIATE_TEST_SUITE_P(
    Cases, AndroidCallFailure,
    ::testing::Values(
        FailureCase{"MissingClass", kPlayer + "NoSuchPlatform", "CalledByOrvyn3d", "echo:x",
                    "java.lang.ClassNotFoundException: com.morvane.ferlow.player.NoSuchPlatform"},
        FailureCase{"MissingMethod", kPlatform, "CalledByNobody", "echo:x",
                    "java.lang.NoSuchMethodException: no method CalledByNobody in " + kPlatform},
        FailureCase{"WrongReturnType", kPlatform, "CalledByOrvyn3dText", "echo:x",
                    "java.lang.NoSuchMethodException: " + kPlatform + ".CalledByOrvyn3dText returns java.lang.String, not int"},
        FailureCase{"MethodThrows", kPlatform, "CalledByOrvyn3d", "throw:busy", "java.lang.IllegalStateException: busy"},
        FailureCase{"MethodThrowsChecked", kPlatform, "CalledByOrvyn3d", "checked:disk", "java.io.IOException: disk"},
        FailureCase{"ConstructorThrows", kPlayer + "FailingConstructor", "CalledByOrvyn3d", "echo:x",
                    "java.lang.UnsupportedOperationException: not on this device"},
        FailureCase{"NotAClassWithAConstructor", kPlayer + "IntergrationInterface", "CalledByOrvyn3d", "echo:x",
                    "java.lang.NoSuchMethodException: " + kPlayer + "IntergrationInterface.<init>()"},
        FailureCase{"SlashesInTheName", "com/morvane/ferlow/player/Function4Orvyn", "CalledByOrvyn3d", "echo:x",
                    "Invalid Java class name"},
        FailureCase{"ArrayDescriptor", "[Ljava.lang.String;", "CalledByOrvyn3d", "echo:x", "Invalid Java class name"},
        FailureCase{"SpaceAndEmptySegment", "com.morvane..ferlow Player", "CalledByOrvyn3d", "echo:x",
                    "Invalid Java class name"}),
    [](const auto& info) { return std::string(info.param.name); });

// A phone without the platform code: the VM runs, the class is missing. A VM
// is made once per process, so this one starts with nothing on its class
// path, in a fresh process of its own, which leaves by _Exit: the leak
// checker of sanitizer builds cannot stop the VM's threads there.
void RequestWithoutThePlatformJar() {
    engine::JavaBridge::SetClassPath({});
    lua::LuaEnv::ResetShared();
    engine::Engine eng;
    std::vector<std::string> logged;
    engine::Debug::SetStderrEnabled(false);
    engine::Debug::AddListener([&](const std::string& text, const std::string&, engine::LogType) { logged.push_back(text); });
    auto& env = lua::LuaEnv::Shared();
    env.DoString("called = false; r = LuaFramework.PlatformInvoke.LuaCallAndroid('echo:x', function() called = true end)",
                 "=test");
    if (env.Globals().Get<int>("r") != 0) std::_Exit(2);
    if (env.Globals().Get<bool>("called")) std::_Exit(3);
    const std::string expected = "callSdk error:java.lang.ClassNotFoundException: " + PlatformInvoke::cls_name_android;
    int matching = 0;
    for (const auto& text : logged) matching += text.rfind(expected, 0) == 0;
    lua::LuaEnv::ResetShared();
    std::_Exit(matching == 1 ? 0 : 4);
}

TEST(AndroidCallDeathTest, AMissingPlatformClassIsLoggedAndReturnsZeroWithoutCallingTheFunction) {
#if !defined(FERLOW_HAS_JNI)
    GTEST_SKIP() << "built without the Java bridge";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RequestWithoutThePlatformJar(), ::testing::ExitedWithCode(0), "");
#endif
}

// The reply channel on its own, as scripts may use it: no VM needed.
TEST_F(PlatformBridgeTest, NativeCallBackCallsItsFunctionAtMostOnce) {
    Run(R"lua(
      got = {}
      cb = LuaFramework.NativeCallBack()
      cb.luaFunc = function(s) got[#got + 1] = s end
      cb:CallBack("first")
      cb:CallBack("second")
      spent = cb.luaFunc == nil
      empty = LuaFramework.NativeCallBack()
      empty:CallBack("nobody")
    )lua");
    EXPECT_EQ(Eval<int>("return #got"), 1);
    EXPECT_EQ(Eval<std::string>("return got[1]"), "first");
    EXPECT_TRUE(Eval<bool>("return spent"));
}

TEST_F(PlatformBridgeTest, NativeCallBackIsSpentEvenWhenItsFunctionRaises) {
    Run("n = 0; cb = LuaFramework.NativeCallBack(); cb.luaFunc = function() n = n + 1; error('bad reply') end");
    auto message = Eval<std::string>("local ok, err = pcall(cb.CallBack, cb, 'x'); return ok and '' or err");
    EXPECT_NE(message.find("bad reply"), std::string::npos) << message;
    Run("cb:CallBack('y')");
    EXPECT_EQ(Eval<int>("return n"), 1);
}

}  // namespace
