// Messages pushed into Lua: through AndroidCallLua on the "PlatformInvoke"
// scene object, to the scripts' PlatformUtil table. From Lua directly, as a
// scene message, and from the platform code in a real Java VM on its own
// thread or inside a request.
#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.hpp"
#include "engine/messaging/scene_messenger.hpp"
#include "platform_bridge/platform_invoke.hpp"
#include "platform_bridge_fixture.hpp"

namespace {

using ferlow_test::PlatformBridgeTest;
using LuaFramework::PlatformInvoke;

// The scripts' object, fetched the way start-up fetches it.
constexpr char kPlatformUtil[] = R"lua(
pushed = {}
PlatformUtil = {}
function PlatformUtil:CalledByPlatform(content)
  pushed[#pushed + 1] = {self = self, content = content, n = select('#', content) + 1}
end
)lua";

// Each case starts with the recording PlatformUtil table in a fresh Lua environment, the C++ side
// holding it, and the scene component available to scripts as the global `invoke`.
class Push : public PlatformBridgeTest {
protected:
    void SetUp() override {
        PlatformBridgeTest::SetUp();
        Run(kPlatformUtil);
        // Must follow the script above, which creates the global being fetched, and the base
        // SetUp, which resets the shared environment.
        Fetch();
        Env().Globals().Set("invoke", component);
    }
    // Turns the Lua global into the object AndroidCallLua pushes to. The static keeps the table it
    // was given, so a case that assigns a new table to PlatformUtil has to call this again. It
    // outlives the case, and the base TearDown drops it before resetting Lua.
    static void Fetch() {
        Script::Launcher::platformUtil =
            Env().Global<std::shared_ptr<LuaFramework::ILuaPlatformUtil>>("PlatformUtil");
    }
    int Pushed() { return Eval<int>("return #pushed"); }
    // The message of the only push, after checking it came as a method call.
    std::string Only() {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. With no push at all, pushed[1] is nil and the lines below fail as
        // well.
        EXPECT_EQ(Pushed(), 1);
        EXPECT_TRUE(Eval<bool>("return rawequal(pushed[1].self, PlatformUtil)")) << "the table comes first";
        EXPECT_EQ(Eval<int>("return pushed[1].n"), 2);
        return Eval<std::string>("return pushed[1].content");
    }
};

// Quotes, three-byte and four-byte UTF-8 sequences and trailing white space, so that escaping,
// trimming or re-encoding on the way would show. The four-byte one matters for Java, whose strings
// store it as a surrogate pair.
const std::string kText = "{\"event\": \"paid\", \"note\": \"\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80\"}\n  ";

TEST_F(Push, FromLuaReachesCalledByPlatformWithTheTableFirstAndTheTextUnchanged) {
    Env().Globals().Set("text", kText);
    // The handler returns nothing, so the 0 is AndroidCallLua's own result.
    EXPECT_EQ(Eval<int>("return invoke:AndroidCallLua(text)"), 0);
    EXPECT_EQ(Only(), kText);
}

TEST_F(Push, AsASceneMessageToThePlatformInvokeObjectItIsDeliveredAtOnce) {
    // No frame is stepped between this and the check below, so a message queued for later would
    // fail the case.
    EXPECT_EQ(engine::SceneMessenger::Deliver(PlatformInvoke::kSceneObjectName, PlatformInvoke::kPushMethod, kText), 1);
    EXPECT_EQ(Only(), kText);
}

TEST_F(Push, WithoutAPlatformUtilObjectItFailsAndDeliversNothing) {
    // The Lua table still exists here; dropping the C++ reference alone is enough to make a push
    // fail.
    Script::Launcher::platformUtil.reset();
    // pcall takes the method and its self separately, hence `invoke` twice. A call that wrongly
    // succeeds gives an empty text, which fails the search below.
    auto message = Eval<std::string>("local ok, err = pcall(invoke.AndroidCallLua, invoke, 'x'); return ok and '' or err");
    EXPECT_NE(message.find("InvalidOperationException: AndroidCallLua: no PlatformUtil object"), std::string::npos)
        << message;
    // A C++ sender gets the typed exception, where a script sees its name and message as the error
    // text.
    EXPECT_THROW(engine::SceneMessenger::Deliver(PlatformInvoke::kSceneObjectName, PlatformInvoke::kPushMethod, "x"),
                 engine::InvalidOperationException);
    EXPECT_EQ(Pushed(), 0);
}

TEST_F(Push, ATableWithoutTheFunctionRaisesNoSuchFunction) {
    for (const char* table : {"{}", "{CalledByPlatform = 'not a function'}"}) {
        SCOPED_TRACE(table);
        Run(std::string("PlatformUtil = ") + table);
        // Fetching accepts a table that lacks the function; the error belongs to the push, inside
        // the pcall.
        Fetch();
        auto message = Eval<std::string>("local ok, err = pcall(invoke.AndroidCallLua, invoke, 'x'); return ok and '' or err");
        EXPECT_NE(message.find("no such function CalledByPlatform"), std::string::npos) << message;
    }
}

TEST_F(Push, AnErrorInsideTheHandlerReachesTheCaller) {
    // Replaces a field of the table already fetched, so no new Fetch is needed: the function is
    // looked up after fetching.
    Run("function PlatformUtil:CalledByPlatform(content) error('handler broke on ' .. content) end");
    auto message = Eval<std::string>("local ok, err = pcall(invoke.AndroidCallLua, invoke, 'x'); return ok and '' or err");
    EXPECT_NE(message.find("handler broke on x"), std::string::npos) << message;
}

// The platform code pushing, as it does on a phone.
class JavaPush : public Push {
protected:
    // RequireJava may skip the case, so it comes last, with no later step that would need a guard.
    void SetUp() override {
        Push::SetUp();
        RequireJava();
    }
    // Passing the content as a global spares quoting it as Lua source. With a nil callback, a
    // request shows its effect through its int result and through pushes.
    int Request(const std::string& content) {
        Env().Globals().Set("content", content);
        return Eval<int>("return LuaFramework.PlatformInvoke.LuaCallAndroid(content, nil)");
    }
};

TEST_F(JavaPush, APushInsideARequestIsDeliveredBeforeTheRequestReturns) {
    // After "push:" come the scene object, the method and the message, separated by slashes. The 4
    // is the platform method's int for this command; a failed request would give 0.
    EXPECT_EQ(Request("push:PlatformInvoke/AndroidCallLua/" + kText), 4);
    EXPECT_EQ(Only(), kText);
}

TEST_F(JavaPush, APushFromAJavaThreadIsDeliveredOnTheMainThreadInALaterFrame) {
    EXPECT_EQ(Request("pushlater:PlatformInvoke/AndroidCallLua/" + kText), 5);
    // Gives the Java thread time to hand its push over, so the zero below shows a push waiting for
    // a frame rather than one not yet sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Pushed(), 0) << "Lua is entered only when the main thread runs its queue";
    ASSERT_TRUE(StepUntil([&] { return Pushed() > 0; }));
    EXPECT_EQ(Only(), kText);
}

// Unlike a Lua or C++ sender, the Java one does not get the failure back: the request still
// returns its 4, and the log is where the error appears.
TEST_F(JavaPush, APushWithoutPlatformUtilIsLoggedAsAnError) {
    Script::Launcher::platformUtil.reset();
    EXPECT_EQ(Request("push:PlatformInvoke/AndroidCallLua/lost"), 4) << "the request itself is unaffected";
    auto errors = Logged(engine::LogType::Error, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no PlatformUtil object"), std::string::npos) << errors[0];
}

}  // namespace
